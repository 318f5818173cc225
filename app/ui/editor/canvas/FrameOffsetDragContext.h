#pragma once

#include "app/editor/tools/DrawTool.h"
#include "app/model/annotations/Annotation.h"
#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/MediaKind.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <variant>
#include <vector>

namespace kestrovane {

// A drag of the picture inside a device frame's screen: engaged (moving it from the offsets it had at
// the start), idle, or yielded (it began off the screen or on an annotation and is left alone).
namespace FrameOffsetDragSessions {
struct Idle {
    bool operator==(const Idle&) const = default;
};
struct Engaged {
    Point startOffset;
    bool operator==(const Engaged&) const = default;
};
struct Yielded {
    bool operator==(const Yielded&) const = default;
};
}
using FrameOffsetDragSession = std::variant<FrameOffsetDragSessions::Idle, FrameOffsetDragSessions::Engaged, FrameOffsetDragSessions::Yielded>;

// Where the picture can be dragged: the frame's screen and the whole picture in the canvas's
// coordinates, and how far the visible picture overhangs the screen on each side.
struct FrameOffsetDragContext {
    Rect screenRect;
    Rect contentRect;
    double slackX = 0;
    double slackY = 0;

    bool operator==(const FrameOffsetDragContext&) const = default;
};

// What the context is made of, read off the editor and the canvas.
struct FrameOffsetDragInputs {
    bool isCropActive = false;
    MediaKind mediaKind = MediaKind::screenshot;
    DeviceFrameStyle frameStyle = DeviceFrameStyle::none;
    DeviceFrameTilt tilt = DeviceFrameTilt::none;
    DeviceFrameContentFit contentFit = DeviceFrameContentFit::fill;
    std::optional<DrawTool> activeDrawTool;
    std::optional<Size> picturePixelSize;
    Size contentSize;
    Size canvasSize;
    DeviceFrameOrientation orientation = DeviceFrameOrientation::portrait;
    double canvasScale = 1;
    bool usesWindowCaptureSurfaceForDeviceFrameFill = false;
    bool isWindowCaptureSurfaceResolved = false;
    std::optional<Rect> windowCaptureSurfaceRect;
    double contentOffsetX = 0;
    double contentOffsetY = 0;
};

// Slack beyond this, in points, lets an axis move.
inline constexpr double frameOffsetSlackThreshold = 0.5;

// The context of a screenshot filling a flat device frame's screen with nothing but the select tool
// (or none) in hand, when the visible picture overhangs the screen by more than half a point on an
// axis; none otherwise.
std::optional<FrameOffsetDragContext> makeFrameOffsetDragContext(const FrameOffsetDragInputs&);

// Whether the point (canvas coordinates) falls in an annotation's box, each grown by 12 points, the
// annotations laid over the content rectangle: a drag or double click there belongs to the annotation.
bool frameOffsetStartHitsAnnotation(Point, const Rect& contentRect, const std::vector<Annotation>&);

}
