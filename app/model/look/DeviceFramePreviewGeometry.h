#pragma once

#include "app/model/look/DeviceFrameMetrics.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane {

// A device frame laid out on the canvas, in canvas points: the frame, its screen, and where the whole
// picture and its visible part lie (the whole may reach past the screen).
struct DeviceFramePreviewGeometry {
    DeviceFrameLayout layout;
    Rect contentRect;
    Rect visibleContentRect;
    // Only the window surface of a window capture was fitted to the screen.
    bool usesVisibleSourceRect = false;

    bool operator==(const DeviceFramePreviewGeometry&) const = default;
};

// The frame scale on a canvas: the canvas scale clamped to 0.05…1 (one that is not a number counts as
// 0.05) times the fitting scale; none when it is not finite and positive.
std::optional<double> deviceFrameCanvasScale(double canvasScale, Size canvasSize, Size frameSize);
// The frame of the style's metrics for the content at that scale, centred in the canvas, with its
// screen and radii scaled alike; none without metrics or a usable scale.
std::optional<DeviceFrameLayout> deviceFrameLayoutOnCanvas(DeviceFrameStyle, Size contentSize, DeviceFrameOrientation, double canvasScale, Size canvasSize);

}
