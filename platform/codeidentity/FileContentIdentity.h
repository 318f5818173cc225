#pragma once

#include <compare>
#include <cstdint>
#include <sys/stat.h>

namespace kestrovane {

// A file as its status names it: device, inode, size and both times in nanoseconds. A file rewritten in
// place changes its times and one replaced gets another inode, so what was read of a file stays true
// while its identity does; the caches of what reading a file costs are keyed by it.
struct FileContentIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    static FileContentIdentity of(const struct stat&);
    // Whether both times lie so far before now that the file cannot change again and keep them, even on
    // a file system that stamps whole seconds (or two, as FAT does): only then may what was read of it
    // be kept by its identity.
    bool settledAt(std::int64_t nowNanoseconds) const;
    static constexpr std::int64_t settledNanoseconds = 3'000'000'000;
    // The clock file times are stamped from, in nanoseconds; 0 when it cannot be read.
    static std::int64_t coarseRealTime();
    auto operator<=>(const FileContentIdentity&) const = default;
};

}
