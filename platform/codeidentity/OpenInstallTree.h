#pragma once

#include "platform/codeidentity/CodeIdentity.h"
#include "platform/fs/FileDescriptor.h"

#include <map>
#include <memory>
#include <sys/stat.h>

namespace kestrovane {

// An install tree opened once for the checks of one moment: the walk from "/", the manifest (and its
// signature), its folder and the bin/ folder are each taken once, and each program is verified at
// most once, so the checks of one caller (the tree, its main program, a running file) all judge the
// same manifest. Hold one only for one round of checks: what it verified is not looked at again.
//
// Every file's status is taken afresh; what reading a file found (its digest, the bundle's identifier)
// is taken from before only for a file of the same identity, so an unchanged program is not opened.
class OpenInstallTree {
public:
    // Nothing when the tree or its manifest is not trusted or does not read.
    static std::optional<OpenInstallTree> open(const std::filesystem::path& tree, std::string_view publicKeyPem, FileDigestCache&);

    // The verified identity of the tree's program of that name (a file name in bin/).
    std::optional<CodeIdentity> program(std::string_view name) const;
    // The same for a file already open, which must be that very verified file.
    std::optional<CodeIdentity> openFile(int fd, std::string_view name) const;
    // The same for a file whose status was just taken (through a link of /proc, say).
    std::optional<CodeIdentity> fileOfStatus(const struct stat&, std::string_view name) const;
    // The identity of the program the process runs: its running file is that very verified file,
    // never one reading " (deleted)".
    std::optional<CodeIdentity> process(const ProcessHandle&) const;
    // Every program the manifest lists directly in bin/ is ours, and bin/kestrovane satisfies the requirement.
    bool satisfies(const CodeRequirement&) const;

    // Only root and this user may be able to change what we trust.
    static bool isTrustedStatus(const struct stat&);

private:
    struct Verified {
        CodeIdentity identity;
        struct stat status;
    };

    OpenInstallTree(FileDescriptor tree, FileDescriptor resources, std::shared_ptr<const InstallTreeManifest::Listing>, FileDigestCache&);
    const std::optional<Verified>& verify(std::string_view name) const;
    std::optional<Verified> verifyAfresh(std::string_view name) const;
    std::optional<std::string> bundleIdentifier() const;

    FileDescriptor m_tree;
    // share/kestrovane/, which holds the manifest and the bundle's information.
    FileDescriptor m_resources;
    FileDescriptor m_programs;
    std::shared_ptr<const InstallTreeManifest::Listing> m_listing;
    FileDigestCache* m_digests;
    mutable std::map<std::string, std::optional<Verified>, std::less<>> m_verified;
};

}
