#include "platform/fs/VolumeCapacity.h"

#include <limits>

#include <sys/statvfs.h>

namespace kestrovane {

std::optional<std::int64_t> availableCapacityForImportantUsage(const std::filesystem::path& path)
{
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0)
        return std::nullopt;
    const unsigned long long blockSize = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
    unsigned long long bytes = 0;
    if (__builtin_mul_overflow(static_cast<unsigned long long>(volume.f_bavail), blockSize, &bytes)
        || bytes > static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max()))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(bytes);
}

}
