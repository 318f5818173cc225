#include "app/storage/package/ProjectBundleAssetContentVersion.h"

namespace kestrovane::ProjectBundleAssetContentVersion {

std::optional<std::uint32_t> capture(int, const ProjectBundleDescriptorSnapshot&, FileSystem&)
{
    return std::nullopt;
}

bool permitsMetadataRefresh(const ProjectBundleSourceProvenance::Asset& recorded, int descriptor,
    const ProjectBundleDescriptorSnapshot& current, FileSystem& fileSystem)
{
    if (!recorded.dataGeneration || *recorded.dataGeneration == 0)
        return false;
    auto withoutChangeTime = [](ProjectBundleDescriptorSnapshot snapshot) {
        snapshot.changedSeconds = 0;
        snapshot.changedNanoseconds = 0;
        return snapshot;
    };
    if (withoutChangeTime(recorded.snapshot) != withoutChangeTime(current))
        return false;
    auto version = capture(descriptor, current, fileSystem);
    return version && *version == *recorded.dataGeneration;
}

}
