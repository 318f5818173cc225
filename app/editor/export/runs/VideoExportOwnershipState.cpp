#include "app/editor/export/runs/VideoExportOwnershipState.h"

namespace kestrovane {

std::optional<VideoExportLease> VideoExportOwnershipState::begin(const VideoExportOwner& owner)
{
    if (m_activeLease)
        return std::nullopt;
    // A refused begin leaves the generation alone: the counter counts exports, not attempts. The
    // counter is unsigned, so it wraps rather than overflows.
    ++m_generation;
    m_activeLease = VideoExportLease { owner, m_generation };
    return m_activeLease;
}

bool VideoExportOwnershipState::release(const VideoExportLease& lease)
{
    if (!owns(lease))
        return false;
    m_activeLease.reset();
    return true;
}

bool VideoExportOwnershipState::owns(const VideoExportLease& lease) const
{
    return m_activeLease == lease;
}

}
