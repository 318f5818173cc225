#include "app/editor/export/clipboard/TemporaryClipboardCleanup.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/fs/TemporaryClipboardFolder.h"

namespace kestrovane {

void cleanupTemporaryClipboardFiles(FileSystem& fileSystem, int folder, Iso8601::Instant now, double maxAge, std::int64_t maxFileCount,
    SharedRecoveryProcessLease* lease)
{
    if (lease)
        lease->requireReadyForNewOperation();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now - seconds);
    TemporaryClipboardFolder::prune(fileSystem, folder, { seconds.time_since_epoch().count(), nanoseconds.count() }, maxAge, maxFileCount);
}

}
