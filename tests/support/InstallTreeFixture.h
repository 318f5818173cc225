#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrovane::test {

// A file's bytes, and writing them in place of what it held.
std::string fileContents(const std::filesystem::path&);
void replaceFileContents(const std::filesystem::path&, std::string_view bytes);

// Writes the install manifest over a tree's files as they lie now, as the install rule does: what a
// test then changes in the tree is what the check must catch.
void writeInstallManifest(const std::filesystem::path& tree, std::string_view publisherID = "KESTROVANE");

// Signs the tree's manifest with a PEM Ed25519 private key into install-manifest.sig.
void signInstallManifest(const std::filesystem::path& tree, std::string_view privateKeyPem);

// A small install tree: an executable bin/kestrovane, the bundle information with the identifier and
// channel, a resource, and its manifest.
std::filesystem::path makeInstallTree(const std::filesystem::path& tree, std::string_view identifier = "com.kestrovane.app",
    std::string_view channel = "production");

// Copies a real program (a sleeper by default) into the tree's bin/ folder under the name and writes
// the manifest anew, so children can be run from the tree.
std::filesystem::path installProgram(const std::filesystem::path& tree, std::string_view name,
    const std::filesystem::path& source = "/bin/sleep");

// Whether every folder from "/" down to the tree is root's or ours and writable by no one else. The
// code-identity checks rightly refuse a tree below a folder that others may change (a build in a
// shared temporary folder, say): there a build tree cannot be ours.
bool treeIsInTrustedFolders(const std::filesystem::path& tree);

}
