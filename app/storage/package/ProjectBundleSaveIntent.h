#pragma once

#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// Why a project is saved: to its own package, or to another location as an independent copy.
enum class ProjectBundleSaveIntent { independentCopy, inPlace };

// Whether the save may clone managed assets out of the package it writes over: only a save in place
// over the very package directory the project's assets were read from, still the same directory
// object now. The destination is a canonical destination URL. Never fails: a failed read is false.
bool permitsManagedCloning(ProjectBundleSaveIntent, const std::optional<ProjectBundleSourceProvenance>& provenance, const Url& destination,
    const ProjectBundleIO::SaveDestinationSnapshot& snapshot, FileSystem& = FileSystem::real());

}
