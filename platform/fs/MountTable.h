#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// One line of the kernel's mount table (/proc/PID/mountinfo), with its octal escapes decoded.
struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root; // the folder of the file system that is mounted
    std::string mountPoint;
    std::string fileSystemType; // "ext4", "fuse.squashfuse", ...
    std::string source; // "/dev/loop3", the image file of a FUSE mount, ...

    bool operator==(const MountEntry&) const = default;
};

// The mounts a process sees, in the kernel's order: a later mount on the same point covers an earlier one.
namespace MountTable {

constexpr std::string_view ownTable = "/proc/self/mountinfo";

// Nothing when the file cannot be read or any line does not parse: a table read in part could name
// the wrong mount for a path.
std::optional<std::vector<MountEntry>> read(const std::filesystem::path& file = ownTable);
std::optional<std::vector<MountEntry>> parse(std::string_view text);

// The mount that holds an absolute, link-free path on the device: the one with that device whose
// mount point is the longest leading run of the path's components (the latest of equal ones).
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>&, std::string_view path, unsigned major, unsigned minor);
// The topmost mount at a mount point.
std::optional<MountEntry> mountAt(const std::vector<MountEntry>&, std::string_view mountPoint);

// The file behind a loop block device (or behind the loop device a partition belongs to); nothing
// for any other device, or when sysfs does not tell.
std::optional<std::string> loopBackingFile(unsigned major, unsigned minor, const std::filesystem::path& sysfs = "/sys");

}

}
