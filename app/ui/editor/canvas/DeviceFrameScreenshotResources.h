#pragma once

#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFramePreviewGeometry.h"
#include "app/model/project/MediaKind.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QImage>

#include <functional>
#include <optional>

namespace kestrovane {

// What the canvas's mockup of a screenshot is drawn from: the geometry and the frame's chrome picture,
// transparent where the screen shows through, at the frame's size in device pixels.
struct DeviceFrameScreenshotResources {
    DeviceFramePreviewGeometry geometry;
    QImage chromeImage;
};

// Where the chrome picture comes from: style, colourway and pixel size to a picture, or none.
using DeviceFrameChromeSource = std::function<std::optional<QImage>(DeviceFrameStyle, DeviceFrameColorway, Size pixelSize)>;

// Everything the resources depend on, read off the editor and the canvas.
struct DeviceFrameResourceInputs {
    MediaKind mediaKind = MediaKind::screenshot;
    // The screenshot's size in pixels; none without a picture.
    std::optional<Size> picturePixelSize;
    // The style the canvas shows (none while cropping) and the project's own.
    DeviceFrameStyle style = DeviceFrameStyle::none;
    DeviceFrameStyle projectStyle = DeviceFrameStyle::none;
    DeviceFrameContentFit contentFit = DeviceFrameContentFit::fill;
    DeviceFrameOrientation orientation = DeviceFrameOrientation::portrait;
    DeviceFrameColorway colorway = DeviceFrameColorway::standard;
    double canvasScale = 1;
    double contentOffsetX = 0;
    double contentOffsetY = 0;
    // The content size the canvas laid out for the screenshot; its proportions choose the frame's.
    Size contentSize;
    Size canvasSize;
    // A window capture's surface as a fraction of the picture, origin top left.
    std::optional<Rect> visibleSourceRect;
    double displayScale = 1;
};

// Whether the picture is fitted inside the screen rather than filling it: device styles in fit mode
// only, as browser and desktop chromes always fill.
bool isDeviceFrameFit(DeviceFrameStyle projectStyle, DeviceFrameContentFit);

// The frame centred in the canvas at clamp(canvas scale, 0.05, 1) of the largest size that fits (a
// canvas scale that is not a number counts as 0.05), the screen and its radii scaled alike, and the
// picture fitted or filling the screen with the content offsets; none when anything it needs is
// missing or without area, or when the chrome source has no picture.
std::optional<DeviceFrameScreenshotResources> makeDeviceFrameResources(const DeviceFrameResourceInputs&, const DeviceFrameChromeSource&);

}
