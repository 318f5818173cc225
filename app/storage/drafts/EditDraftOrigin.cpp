#include "app/storage/drafts/EditDraftEnvelope.h"

#include "app/storage/package/ProjectBundleSaveDestination.h"

namespace kestrovane {

EditDraftEnvelope::Origin EditDraftEnvelope::Origin::make(const Url& fileURL, const std::optional<ProjectBundleIO::SaveDestinationSnapshot>& destination)
{
    Origin origin { fileURL.standardizedPath() };
    if (!destination)
        return origin;
    origin.baseFingerprint = destination->manifestFingerprint;
    origin.parentDevice = destination->parentIdentity.device;
    origin.parentInode = destination->parentIdentity.inode;
    if (destination->identity) {
        origin.device = destination->identity->device;
        origin.inode = destination->identity->inode;
    }
    return origin;
}

}
