#pragma once

#include "platform/fs/OwnerOnlyWrite.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace kestrovane::AutomationMCPRegistration {

// What the trusted path checks accept: entries owned by the user or by root that nobody else can
// write by the owner-only rule, and the system program folders that package managers leave
// group-writable (tests name fixture folders in their place).
struct TrustedPathRules {
    OwnerOnlyWrite ownerOnlyWrite;
    std::vector<std::string> groupWritableDirectories { "/opt/homebrew/bin", "/usr/local/bin" };

    // The calling process's user, the system's account databases and the two system folders.
    static const TrustedPathRules& standard();

    // Owned by the user or by root.
    bool ownerIsAcceptable(const struct stat&) const;
};

// Predicates on the file system that decide whether a folder or a program may be trusted. Each answers
// yes or no and never throws: a relative path, a path holding NUL or any failed call (a failed read of
// an access list included) answers no. Paths are standardized first ("." and ".." removed lexically,
// links kept); every descriptor opened is closed before the answer; nothing is written, no judged link
// is followed, and files are opened without blocking (a FIFO answers no at once).

// Whether an entry of a candidate folder may be considered at all: a symbolic link or a regular file,
// owned by the user or root, with one link; a regular file must also be owner-only writable, open, and
// carry no access list that lets anyone else in. A link passes whatever it points to.
bool secureCandidateNode(const std::filesystem::path&, const TrustedPathRules& = TrustedPathRules::standard());

// Whether the path names (without a link) a regular file with one link, an execute bit, an
// acceptable owner, owner-only write and a clean access list.
bool secureRegularExecutable(const std::filesystem::path&, const TrustedPathRules& = TrustedPathRules::standard());

// Whether the path names (without a link) a folder of an acceptable owner, owner-only writable, that
// opens with a clean access list.
bool secureDirectory(const std::filesystem::path&, const TrustedPathRules& = TrustedPathRules::standard());

// Whether a candidate program folder is reached from the home folder (when it lies within it) or from
// "/" without a link, and is safe: a secure folder, or for one of the rules' group-writable folders,
// a folder of an acceptable owner that others cannot write, with a clean access list.
bool trustedCandidateDirectory(const std::filesystem::path& directory, const std::filesystem::path& homeDirectory,
    const TrustedPathRules& = TrustedPathRules::standard());

// Whether every component below the start down to the target is a real folder (no link, nothing
// else) that opens with a clean access list; the target must lie within the start, and "/" as a start
// holds every absolute path. The start itself is not examined, nor are owners and modes.
bool hasNoSymlinkComponents(const std::filesystem::path& start, const std::filesystem::path& target);

// Whether the base is a secure folder, the target lies within it, and every folder below the base
// down to the target is a real folder of an acceptable owner, owner-only writable, with a clean access
// list.
bool secureDirectoryChain(const std::filesystem::path& base, const std::filesystem::path& target,
    const TrustedPathRules& = TrustedPathRules::standard());

// Whether the open entry carries no access list that lets anyone in beyond its mode bits: no named
// user or group in its access list or, for a folder, its default list, and no NFSv4 list. A list that
// cannot be read is not clean.
bool hasCleanAccessLists(int fd);

}
