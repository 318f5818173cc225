#pragma once

#include "app/model/project/ProjectBundleError.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane::ProjectBundleLoadFailure {

// Why a package that the secure read refused cannot be opened, for the person to put right: the first
// of the package, its "project.json" and each file the project references (in the project's order)
// that is missing, no folder or no regular file where one belongs (a link, a FIFO), a reference that
// points outside the package, or an entry that cannot be read; none when none of these is the cause
// (an entry that changed while it was read, say). Only looks: it follows no link, never reads a file
// that is not regular, and the answer decides nothing (the refusal stands whatever it says).
std::optional<ProjectBundleError> explained(const Url& bundleURL, const DefaultsReading& preferences);

}
