#pragma once

#include "platform/fs/FileSnapshot.h"

namespace kestrovane {

// The identity-and-version stamp of one file-system entry inside a project package. Equality of
// every field is what "unchanged" means everywhere in the package layer; the few checks that let a
// field move (a package root's bookkeeping, a held lease's removed name) use FileSnapshot's named
// comparisons.
using ProjectBundleDescriptorSnapshot = FileSnapshot;

}
