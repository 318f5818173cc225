#pragma once

#include "platform/codeidentity/CodeRequirement.h"
#include "platform/codeidentity/FileDigestCache.h"
#include "platform/codeidentity/InstallTreeManifest.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

class ProcessHandle;

// Who a program of an install tree is, as the tree's manifest proves it: its identifier (the bundle
// identifier for bin/kestrovane, the file name for the other programs of bin/), the manifest's
// publisher and the file's SHA-256.
//
// A program is ours when the manifest lists it and it is a regular file with one link and the
// listed size, executable bit and digest (hashed through the descriptor that was checked), and it,
// the manifest and every folder from "/" down to them are owned by root or this user, writable by
// nobody else by the owner-only write rule (a sticky folder of root, as /tmp, passes on the way), with
// no symbolic link on the way. With a key, the manifest must carry
// its signature too. Every check answers nothing or false; none throws.
struct CodeIdentity {
    std::string identifier;
    std::string teamIdentifier;
    std::vector<std::uint8_t> cdHash;

    bool operator==(const CodeIdentity&) const = default;

    // The tree path must be absolute; the program is a file name in the tree's bin/ folder.
    static std::optional<CodeIdentity> ofProgram(const std::filesystem::path& tree, std::string_view program,
        std::string_view publicKeyPem = InstallTreeManifest::builtInPublicKey(), FileDigestCache& = FileDigestCache::shared());

    // The identity of the program of the tree the process runs: its running file is that very
    // verified file (device, inode, size and times), never one reading " (deleted)".
    static std::optional<CodeIdentity> ofProcess(const ProcessHandle&, const std::filesystem::path& tree,
        std::string_view publicKeyPem = InstallTreeManifest::builtInPublicKey(), FileDigestCache& = FileDigestCache::shared());

    // The same for a file already open (a process's own executable): it must be the verified file of
    // the tree's program of that name.
    static std::optional<CodeIdentity> ofOpenFile(int fd, const std::filesystem::path& tree, std::string_view program,
        std::string_view publicKeyPem = InstallTreeManifest::builtInPublicKey(), FileDigestCache& = FileDigestCache::shared());

    // Whether the identity has the requirement's identifier and, when it names one, its publisher.
    bool satisfies(const CodeRequirement&) const;

    // The static check of a tree: its manifest reads (and verifies, with a key), every program it
    // lists directly in bin/ is ours, and bin/kestrovane satisfies the requirement. Files the manifest
    // does not list are not looked at, so a build tree passes as well as an install copy.
    static bool treeSatisfies(const std::filesystem::path& tree, const CodeRequirement&,
        std::string_view publicKeyPem = InstallTreeManifest::builtInPublicKey(), FileDigestCache& = FileDigestCache::shared());

    // The first folder of the tree's programs or resources, or above them, that the checks do not trust
    // (a link, or a folder someone else could change); nothing when all of them are trusted.
    static std::optional<std::filesystem::path> firstUntrustedFolder(const std::filesystem::path& tree);
};

}
