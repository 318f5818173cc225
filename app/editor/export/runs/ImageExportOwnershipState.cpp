#include "app/editor/export/runs/ImageExportOwnershipState.h"

namespace kestrovane {

std::optional<ImageExportLease> ImageExportOwnershipState::begin(const ImageExportOwner& owner)
{
    // A holder never takes over another's lease, and a refusal leaves the counter alone: it counts
    // runs, not attempts. The counter is unsigned, so it wraps rather than overflows.
    if (activeLease)
        return std::nullopt;
    ++generation;
    activeLease = ImageExportLease { owner, generation };
    return activeLease;
}

bool ImageExportOwnershipState::release(const ImageExportLease& lease)
{
    if (!owns(lease))
        return false;
    activeLease.reset();
    return true;
}

bool ImageExportOwnershipState::owns(const ImageExportLease& lease) const
{
    return activeLease == lease;
}

}
