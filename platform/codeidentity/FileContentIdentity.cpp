#include "platform/codeidentity/FileContentIdentity.h"

#include <ctime>

namespace kestrovane {

namespace {

std::int64_t nanoseconds(const timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}

FileContentIdentity FileContentIdentity::of(const struct stat& status)
{
    return { .device = static_cast<std::uint64_t>(status.st_dev),
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size = static_cast<std::int64_t>(status.st_size),
        .modifiedNanoseconds = nanoseconds(status.st_mtim),
        .changedNanoseconds = nanoseconds(status.st_ctim) };
}

bool FileContentIdentity::settledAt(std::int64_t nowNanoseconds) const
{
    const auto settledBefore = nowNanoseconds - settledNanoseconds;
    return modifiedNanoseconds < settledBefore && changedNanoseconds < settledBefore;
}

std::int64_t FileContentIdentity::coarseRealTime()
{
    timespec now {};
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
        return 0;
    return nanoseconds(now);
}

}
