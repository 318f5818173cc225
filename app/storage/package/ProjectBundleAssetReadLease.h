#pragma once

#include "app/model/project/ProjectBundleDescriptorSnapshot.h"
#include "app/model/project/ProjectBundleSourceProvenance.h"
#include "platform/fs/FileDescriptor.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrovane {

// An open read descriptor of one managed asset in the version a load recorded, shared by a save
// request and the save that copies from it. Copies go through the held descriptor, so whatever
// happens to the names in the package afterwards, the copy reads the file that was proven. The
// descriptor is closed exactly once: on release, or when the last owner lets go.
class ProjectBundleAssetReadLease {
public:
    ProjectBundleAssetReadLease(Url sourceURL, ProjectBundleDescriptorSnapshot snapshot, FileDescriptor descriptor);
    ProjectBundleAssetReadLease(const ProjectBundleAssetReadLease&) = delete;
    ProjectBundleAssetReadLease& operator=(const ProjectBundleAssetReadLease&) = delete;

    const Url& sourceURL() const { return m_sourceURL; }
    const ProjectBundleDescriptorSnapshot& snapshot() const { return m_snapshot; }
    // Whether the held file is still the version leased: the names the saves of this process gave
    // it since (and the change time they moved) aside.
    bool holdsLeasedVersion(const ProjectBundleDescriptorSnapshot& current) const;

    // Closes the descriptor, waiting for a copy that is running; releasing twice is harmless.
    void release();
    bool isReleased() const;

    // Runs the body with the held descriptor under the lease's lock; a released lease fails with
    // invalidSaveDestination.
    Url withDescriptor(const std::function<Url(int descriptor)>&);

private:
    const Url m_sourceURL;
    const ProjectBundleDescriptorSnapshot m_snapshot;
    const std::uint64_t m_namesMadeBefore;
    mutable std::mutex m_mutex;
    FileDescriptor m_descriptor;
};

namespace ProjectBundleDescriptorIO {

// Opens the asset the provenance recorded for the URL, proving that the package, its folder and the
// file are still the recorded ones (a refreshed change time is accepted only with an unchanged
// content version, or with a name of the file fewer).
std::shared_ptr<ProjectBundleAssetReadLease> leaseProvenancedAsset(const Url&, const ProjectBundleSourceProvenance&,
    FileSystem& = FileSystem::real());

// Copies the held version to the destination (or its first free numbered variant) and answers the
// copy's URL. Where permitted the copy shares the held file's data: a clone where the file system can
// make one, else a second name of the held file itself; otherwise the bytes are copied. The held file
// must be the held version before and after (holdsLeasedVersion).
Url copyLeasedAsset(ProjectBundleAssetReadLease&, const Url& destination, bool permitsCloning, FileSystem& = FileSystem::real());

}

}
