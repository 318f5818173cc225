#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// A second name for an unchanged managed asset in another folder of the same file system, where no
// clone can be made: the new package and the package it replaces hold the very same file, which is
// safe because no writer of package media ever writes into an existing file (each makes a new one).
// The held file must be a private, single-link file of this user with no user attributes, unchanged
// throughout, and the new name must prove to be that file. Where the file system cannot link it, or
// the file is not such a file, there is no link (absent) and the caller copies the bytes; where
// something changed, it fails and removes the name it made. Nothing is flushed here: the name and the
// file reach the disk with the flush of the whole package that the caller makes before relying on it.
namespace ProjectBundleAssetLink {

std::optional<Url> linkIfSupported(int source, const ProjectBundleDescriptorSnapshot& expected, const Url& destination,
    FileSystem& = FileSystem::real());

// How many names the saves of this process have given the file so far. Whoever holds the file open
// compares the count now with the count when it took hold, so that the links a save made (and the
// change time they moved) are told apart from a change by anyone else.
std::uint64_t namesMadeFor(const ProjectBundleDescriptorSnapshot&);

}

}
