#pragma once

#include "app/storage/package/ProjectBundleIO.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

namespace kestrovane::ProjectBundleRootBookkeeping {

// Marks a new package root as a package, after proving that the path still names the expected
// directory and that this user owns it. invalidSaveDestination when either check fails.
void initializeNewPackageFlag(const Url&, const ProjectBundleIO::FileIdentity& matching, FileSystem& = FileSystem::real());

}
