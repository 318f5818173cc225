#pragma once

#include "app/editor/ImageExportLease.h"

#include <cstdint>
#include <optional>

namespace kestrovane {

// An editor's record of its image export: an active lease means an image export or a copy to the
// clipboard runs. `generation` is that of the lease handed out last.
struct ImageExportOwnershipState {
    std::optional<ImageExportLease> activeLease;
    std::uint64_t generation = 0;

    bool operator==(const ImageExportOwnershipState&) const = default;
};

}
