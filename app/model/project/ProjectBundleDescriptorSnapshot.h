#pragma once

#include <cstdint>

namespace kestrovane {

struct FileStatus;

// The identity-and-version stamp of one file-system entry inside a project package. Strict equality
// of all sixteen fields is what "unchanged" means everywhere in the package layer.
struct ProjectBundleDescriptorSnapshot {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t generation = 0;
    std::uint32_t fileType = 0; // mode & S_IFMT
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t linkCount = 0;
    std::uint16_t permissions = 0; // mode & 07777
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedSeconds = 0;
    std::int64_t changedNanoseconds = 0;
    std::int64_t birthSeconds = 0;
    std::int64_t birthNanoseconds = 0;
    std::uint32_t flags = 0;

    static ProjectBundleDescriptorSnapshot from(const FileStatus&);

    bool isDirectory() const;
    bool isRegularFile() const;

    // Equal but for the change time and the tracked and hidden flags, which the system's own
    // bookkeeping may move on a package root while nobody changes its content.
    bool matchesRootAllowingSystemBookkeeping(const ProjectBundleDescriptorSnapshot&) const;

    // Whether the file a lease holds open is still the version it took (this snapshot), given its
    // current snapshot: everything equal, except that a link count that fell (the name was removed
    // from its package) may move the change time with it. A new hard link is a change.
    bool matchesHeldLeaseVersion(const ProjectBundleDescriptorSnapshot& current) const;

    bool operator==(const ProjectBundleDescriptorSnapshot&) const = default;
};

}
