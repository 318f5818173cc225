#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// A copy-on-write clone of a managed asset into another folder: no data is copied, and the clone is
// proven to be a private, single-link, unchanged copy before it is kept. Where the file system cannot
// share extents, or the source is not a private file of this user, there is no clone (absent) and the
// caller copies the bytes; where something changed, it fails and removes what it made.
namespace ProjectBundleAssetClone {

std::optional<Url> copyIfSupported(int source, const ProjectBundleDescriptorSnapshot& expected, const Url& destination,
    FileSystem& = FileSystem::real());

}

}
