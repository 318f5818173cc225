#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "platform/fs/FileSystem.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// The content generation of a managed asset: a counter the file system moves with every change of
// the file's data, which lets a lease accept an asset whose change time alone moved. Linux offers no
// such counter that a reader can trust, so no version is ever captured here, and an asset whose
// change time moved after its package was read is refused until the project is read again: the
// safe side.
namespace ProjectBundleAssetContentVersion {

std::optional<std::uint32_t> capture(int descriptor, const ProjectBundleDescriptorSnapshot& matching, FileSystem& = FileSystem::real());

// Whether a recorded asset may take the current snapshot as its own: only its change time moved and
// its content version is the recorded one.
bool permitsMetadataRefresh(const ProjectBundleSourceProvenance::Asset& recorded, int descriptor,
    const ProjectBundleDescriptorSnapshot& current, FileSystem& = FileSystem::real());

}

}
