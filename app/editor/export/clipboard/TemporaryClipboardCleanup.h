#pragma once

#include "platform/time/Iso8601.h"

#include <cstdint>

namespace kestrovane {

class FileSystem;
class SharedRecoveryProcessLease;

// The one clean-up of this process's clipboard folder, for the editor's copies and the preview's
// alike: the lease check (removing files is recovery-relevant work), then
// TemporaryClipboardFolder::prune of the open folder at the copy's time. Throws only the lease's error.
void cleanupTemporaryClipboardFiles(FileSystem&, int folder, Iso8601::Instant now, double maxAge, std::int64_t maxFileCount,
    SharedRecoveryProcessLease*);

}
