#pragma once

#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"
#include "platform/uuid/Uuid.h"

#include <vector>

namespace kestrovane {

// What an editor asks of the store of its window: the window keeps the protections of the files the
// editor reads for as long as it is open, and takes over those a save installs. The editor windows'
// store implements it. Main thread only.
class EditorWindowProtections {
public:
    virtual ~EditorWindowProtections() = default;

    // The session's window takes over the protection of the package a save installed; the window owns
    // the given leases from now on and gives back what they supersede, or the leases themselves when
    // no window of that queue is there to take them.
    virtual void adoptSavedBundle(const Uuid& sessionID, const Uuid& projectSaveQueueID,
        const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& installedBundleLeases, const Url& bundleURL,
        const Url& sourceVideoURL)
        = 0;
    // Keeps further files the session's editor reads (a custom background picture) safe from every
    // other writer until the window closes; a file the window protects already, by itself or inside a
    // protected folder, is skipped. True when the session has no window or every file is protected;
    // false, with nothing new protected, when a save or export of another holds one of them.
    virtual bool protectAdditionalInputURLs(const Uuid& sessionID, const std::vector<Url>& urls) = 0;
    // Ends the window's temporary source lease on the recording a save moved into its package: the
    // durable protection, the lease and the in-process hold. Answers whether it released; a failed
    // durable release keeps the lease.
    virtual bool releaseTemporarySourceLeaseAfterSave(const Uuid& sessionID, const Url& sourceURL) = 0;

    // Gives the leases back to the process's registry of protected files, as when no window takes them.
    static void releaseInputProtectionLeases(const std::vector<ExportOutputPathRegistry::ProtectedInputLease>&);
};

}
