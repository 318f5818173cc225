#include "app/capture/merge/MergeCapacityShortfall.h"

#include "platform/fs/FileSystem.h"

#include <algorithm>
#include <fcntl.h>

namespace kestrovane {

std::int64_t requiredMergeCapacity(std::int64_t segmentBytes)
{
    return segmentBytes + std::max<std::int64_t>(32'000'000, segmentBytes / 100);
}

std::optional<MergeCapacityShortfall> mergeCapacityShortfall(const std::vector<std::filesystem::path>& segments,
    const std::filesystem::path& outputURL, FileSystem& fileSystem,
    const std::function<std::optional<std::int64_t>(const std::filesystem::path&)>& freeSpaceProbe)
{
    std::int64_t segmentBytes = 0;
    for (const auto& segment : segments) {
        try {
            if (const auto status = fileSystem.statusAtIfPresent(AT_FDCWD, segment.string()))
                segmentBytes += status->size;
        } catch (const std::exception&) {
            // An unreadable size counts nothing.
        }
    }
    const auto available = freeSpaceProbe(outputURL.parent_path());
    if (!available)
        return std::nullopt;
    const auto required = requiredMergeCapacity(segmentBytes);
    if (*available >= required)
        return std::nullopt;
    return MergeCapacityShortfall { segmentBytes, required, *available };
}

}
