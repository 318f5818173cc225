#pragma once

#include <compare>
#include <cstdint>

namespace kestrovane {

struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    auto operator<=>(const FileTime&) const = default;
};

// Our own flag word. The bits that the durable-output bookkeeping knows are fixed values that stored
// records carry; the rest name what Linux reports in statx's attribute word. tracked, hidden and
// dataless have no Linux source: they only ever appear through a test seam.
namespace FileFlags {
inline constexpr std::uint32_t noDump = 0x1;
inline constexpr std::uint32_t immutable = 0x2;
inline constexpr std::uint32_t appendOnly = 0x4;
inline constexpr std::uint32_t compressed = 0x20;
inline constexpr std::uint32_t tracked = 0x40;
inline constexpr std::uint32_t encrypted = 0x100;
inline constexpr std::uint32_t verity = 0x200;
inline constexpr std::uint32_t hidden = 0x8000;
inline constexpr std::uint32_t dataless = 0x40000000;
}

// A status record taken without following a final symbolic link. The generation is a 64-bit value
// derived from the object's file handle (Linux stat has no generation, and inode numbers are reused
// quickly), 0 where the file system gives no handle; the birth time is 0 s 0 ns where the file system
// does not report one.
struct FileStatus {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t generation = 0;
    std::uint32_t mode = 0; // file type and permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint64_t linkCount = 0;
    std::int64_t size = 0;
    FileTime modification;
    FileTime change;
    FileTime birth;
    std::uint32_t flags = 0;

    std::uint32_t fileType() const;
    std::uint32_t permissions() const; // mode & 07777
    bool isDirectory() const;
    bool isRegularFile() const;
    bool isSymbolicLink() const;

    // Same device, inode, generation and file type: the same object.
    bool sameIdentity(const FileStatus&) const;

    bool operator==(const FileStatus&) const = default;
};

}
