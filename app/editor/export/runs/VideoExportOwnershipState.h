#pragma once

#include "app/editor/export/runs/VideoExportLease.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// An editor's record of its running video export: at most one lease is active at a time. Every lease
// it hands out carries a generation that no earlier lease had, so only the holder of the current lease
// can release it.
class VideoExportOwnershipState {
public:
    // No export runs; the next lease has the generation after `generation`, which wraps from 2^64 − 1
    // to 0. A new editor counts from 0, so its first lease has generation 1.
    explicit VideoExportOwnershipState(std::uint64_t generation = 0)
        : m_generation(generation)
    {
    }

    // A new lease for the owner when no export runs; none while one does.
    std::optional<VideoExportLease> begin(const VideoExportOwner&);
    // Ends the export the lease stands for; false, and nothing changes, when the lease is not the
    // active one (already released, or of an earlier run).
    bool release(const VideoExportLease&);
    bool owns(const VideoExportLease&) const;

    const std::optional<VideoExportLease>& activeLease() const { return m_activeLease; }
    // The generation of the lease handed out last; 0 before the first.
    std::uint64_t generation() const { return m_generation; }

    bool operator==(const VideoExportOwnershipState&) const = default;

private:
    std::optional<VideoExportLease> m_activeLease;
    std::uint64_t m_generation = 0;
};

}
