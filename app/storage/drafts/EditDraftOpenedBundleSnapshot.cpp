#include "app/storage/drafts/EditDraftOpenedBundleSnapshot.h"

#include "app/storage/package/EditDraftOpenedBundleStampCapture.h"

namespace kestrovane::EditDraftOpenedBundleSnapshot {

std::optional<ProjectBundleIO::SaveDestinationSnapshot> destinationSnapshot(const Url& of, const EditDraftOpenedBundleStamp& matching,
    FileSystem& fileSystem)
{
    if (EditDraftOpenedBundleStampCapture::capture(of, fileSystem) != matching)
        return std::nullopt;
    std::optional<ProjectBundleIO::SaveDestinationSnapshot> snapshot;
    try {
        snapshot = ProjectBundleIO::saveDestinationSnapshot(of, false, fileSystem);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!snapshot->identity || *snapshot->identity != ProjectBundleIO::FileIdentity::of(matching.bundle))
        return std::nullopt;
    // A change that landed while the snapshot was taken shows in a third stamp.
    if (EditDraftOpenedBundleStampCapture::capture(of, fileSystem) != matching)
        return std::nullopt;
    return snapshot;
}

}
