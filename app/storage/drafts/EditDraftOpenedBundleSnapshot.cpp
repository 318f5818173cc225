#include "app/storage/drafts/EditDraftOpenedBundleSnapshot.h"

namespace kestrovane::EditDraftOpenedBundleSnapshot {

std::optional<ProjectBundleIO::SaveDestinationSnapshot> destinationSnapshot(const Url& of, const EditDraftOpenedBundleStamp& matching)
{
    if (EditDraftOpenedBundleStamp::read(of) != matching)
        return std::nullopt;
    std::optional<ProjectBundleIO::SaveDestinationSnapshot> snapshot;
    try {
        snapshot = ProjectBundleIO::saveDestinationSnapshot(of, false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!snapshot->identity || snapshot->identity->device != matching.bundleDevice || snapshot->identity->inode != matching.bundleInode)
        return std::nullopt;
    // A change that landed while the snapshot was taken shows in a third stamp.
    if (EditDraftOpenedBundleStamp::read(of) != matching)
        return std::nullopt;
    return snapshot;
}

}
