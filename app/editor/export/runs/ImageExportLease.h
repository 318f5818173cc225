#pragma once

#include "app/editor/export/runs/ImageExportOwner.h"

#include <cstdint>

namespace kestrovane {

// The claim of one running image export of an editor, or of one copy of its image to the clipboard.
// The generation tells a lease of an earlier run from the current one of the same owner, so a late
// result or release of a finished run cannot reach the run that followed it.
struct ImageExportLease {
    ImageExportOwner owner;
    std::uint64_t generation = 0;

    bool operator==(const ImageExportLease&) const = default;
};

}
