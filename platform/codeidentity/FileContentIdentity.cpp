#include "platform/codeidentity/FileContentIdentity.h"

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

}
