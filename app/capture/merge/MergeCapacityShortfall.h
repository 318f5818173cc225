#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

class FileSystem;

// Too little room beside the output for a merge of the segments: their sizes, what the merge needs and
// what the volume has.
struct MergeCapacityShortfall {
    std::int64_t segmentBytes = 0;
    std::int64_t required = 0;
    std::int64_t available = 0;

    bool operator==(const MergeCapacityShortfall&) const = default;
};

// The free space a merge needs: the segments' bytes plus 1 %, and at least 32 MB, of slack.
std::int64_t requiredMergeCapacity(std::int64_t segmentBytes);

// The shortfall, if the volume of the output's folder has less room than the merge needs. A segment
// whose size cannot be read counts nothing; a volume whose free space cannot be told has room.
std::optional<MergeCapacityShortfall> mergeCapacityShortfall(const std::vector<std::filesystem::path>& segments,
    const std::filesystem::path& outputURL, FileSystem&,
    const std::function<std::optional<std::int64_t>(const std::filesystem::path&)>& freeSpaceProbe);

}
