#pragma once

namespace kestrovane {

struct Project;

// Shrinks the content inside the canvas when a decoration (device frame, outward border, shadow)
// would otherwise be cut off at the canvas edge.
namespace CanvasPaddingPolicy {

enum class RevealTrigger {
    // Any visible decoration counts.
    decoration,
    // Only a device frame or an outward-reaching border counts.
    frame,
};

double decorationSafeCanvasScale(const Project&);
double maximumCanvasScale(const Project&);

}

}
