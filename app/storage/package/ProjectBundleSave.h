#pragma once

#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "app/storage/package/ProjectBundleIO.h"
#include "app/storage/package/ProjectBundleSavedBundleURLs.h"
#include "app/storage/package/ProjectBundleSaveDestination.h"
#include "app/storage/package/ProjectBundleSaveIntent.h"

#include <functional>
#include <optional>

class QImage;

namespace kestrovane {

class DurableTemporaryJournal;
class MainExecutor;
class SharedRecoveryProcessLease;
class UserDefaults;
struct ProjectDocument;

namespace ProjectBundleIO {

// Runs the call on the main thread and returns once it has run there; what the call throws reaches
// the caller.
using MainThreadInvoker = std::function<void(const std::function<void()>&)>;
// Posts to the executor and blocks the calling worker until the call ran; on the executor's own
// thread the call runs at once.
MainThreadInvoker mainExecutorInvoker(MainExecutor&);

// What the editor hands every save besides the request itself.
struct SaveEnvironment {
    // Called inside the coordinated write with the destination that will really be written; a throw
    // aborts the commit (the editor reserves the destination there).
    std::function<void(const Url&)> authorizeCoordinatedDestination;
    // The process-wide lease, the recovery defaults store and the shared journal of temporary items
    // when none.
    SharedRecoveryProcessLease* sharedRecoveryProcessLease = nullptr;
    UserDefaults* recoveryDefaults = nullptr;
    DurableTemporaryJournal* durableTemporaryJournal = nullptr;
    // Validates a destination that was not prepared when the save was queued; the main executor's by default.
    MainThreadInvoker onMainThread;
};

// Writes the document as a complete new package beside the destination, proves it by reading it back,
// and installs it in one journaled, atomic step; the destination is never edited in place. Runs on a
// worker thread. Every failure before the install leaves the destination as it was and removes the
// temporary package and its journal record (unless recovery protection forbids it); a failure after
// the install is saveOutcomeUnknown naming the installed package. A volume or quota that runs out of
// room fails with FileError::fileWriteOutOfSpace about the destination package.
SavedBundleURLs save(const ProjectDocument&, const QImage* sourceImage, const Url& to, ProjectBundleSaveIntent intent,
    const std::optional<PreparedSaveDestination>& preparedDestination,
    const std::optional<SaveDestinationSnapshot>& predecessorDestinationSnapshot, const AssetReadLeases& bundleAssetReadLeasesByPath,
    const SaveEnvironment&, FileSystem& = FileSystem::real());

}

}
