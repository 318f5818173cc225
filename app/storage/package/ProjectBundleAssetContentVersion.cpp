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
    if (!recorded.snapshot.sameExceptChangeTime(current))
        return false;
    auto version = capture(descriptor, current, fileSystem);
    return version && *version == *recorded.dataGeneration;
}

}
