#pragma once

#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrovane {

// Flushing a finished temporary package to stable storage before it is installed: "project.json",
// every file of "media" and of "backgrounds" with the folder itself, then the package folder, each
// proven after its flush to be the unchanged entry that was opened. Nothing reached through a swapped
// folder, a link or a rename counts as flushed.
namespace ProjectBundleDurability {

// Names listed across both managed folders in one sync.
inline constexpr std::int64_t entryBudget = 4096;

// Flushes the package in the order above, the files of each managed folder in name order. A package
// that is no longer the folder with the expected identity fails with invalidSaveDestination before
// anything is flushed.
void synchronizeCompleteBundle(const Url& bundleURL, const ProjectBundleIO::FileIdentity& expectedRootIdentity, FileSystem& = FileSystem::real());

// The folder's names in directory order, read through a descriptor of its own. More names than the
// budget, a negative budget, or a name that is not UTF-8 fail with invalidSaveDestination.
std::vector<std::string> boundedEntryNames(int directory, std::int64_t remainingBudget, FileSystem& = FileSystem::real());

}

}
