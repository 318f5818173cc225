#pragma once

#include "app/model/project/EditDraftOpenedBundleStamp.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane::EditDraftOpenedBundleStampCapture {

// The stamp of the package at the URL, from the package folder and its project.json examined without
// following symbolic links; none when the URL names no local absolute path, either cannot be
// examined, the package is not a folder, or project.json is not a regular file.
std::optional<EditDraftOpenedBundleStamp> capture(const Url& bundleURL, FileSystem& = FileSystem::real());

}
