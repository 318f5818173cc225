#pragma once

#include "app/editor/export/runs/ImageExportLease.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// An editor's record of its image export: an active lease means an image export or a copy to the
// clipboard runs, whoever started it. `generation` is that of the lease handed out last; it only
// grows (wrapping from 2^64 − 1 to 0), so a new editor's first lease has generation 1.
struct ImageExportOwnershipState {
    std::optional<ImageExportLease> activeLease;
    std::uint64_t generation = 0;

    // A new lease for the owner when no image export runs; none while one does, whoever holds it.
    std::optional<ImageExportLease> begin(const ImageExportOwner&);
    // Ends the lease when it is the active one; false, and nothing changes, otherwise.
    bool release(const ImageExportLease&);
    bool owns(const ImageExportLease&) const;

    bool operator==(const ImageExportOwnershipState&) const = default;
};

}
