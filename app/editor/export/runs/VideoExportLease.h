#pragma once

#include "app/editor/export/runs/VideoExportOwner.h"

#include <cstdint>

namespace kestrovane {

// The claim of one running video export on its editor. The generation tells a lease of an earlier
// export from the current one of the same owner, so a late release of a finished run cannot end the
// run that followed it.
struct VideoExportLease {
    VideoExportOwner owner;
    std::uint64_t generation = 0;

    bool operator==(const VideoExportLease&) const = default;
};

}
