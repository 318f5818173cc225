#pragma once

#include "app/model/project/ProjectDocument.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

namespace kestrovane::ProjectBundleIO {

// Opens a package for an editor: the document of load(), carrying the package's opened version
// only when the package's stamp could be read both before and after the read and did not change in
// between. A document without it was read from a package that may have moved under it, so nothing
// may later treat the package as exactly the version the editor shows. A symbolic link in the
// package's place is followed, and the document is the real package's, media and opened version under
// its resolved path; links inside a package are refused as load() refuses them. Throws load()'s errors.
ProjectDocument loadProjectDocument(const Url& bundleURL, const DefaultsReading& preferences, FileSystem& = FileSystem::real());

}
