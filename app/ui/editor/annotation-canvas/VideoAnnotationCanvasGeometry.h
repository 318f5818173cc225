#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/look/DeviceFramePreviewGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasCreationRegion.h"
#include "app/zoom/core/ZoomTransform.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/uuid/Uuid.h"

#include <QPainterPath>
#include <QRectF>

#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

class EditorViewModel;

// Where the video frame lies on the video annotation canvas, from plain values read off the editor:
// the picture at the padding scale or inside the device frame, the crop undone (annotations are stored
// on the whole frame) and the zoom camera at the playhead applied. Values read from a project are not
// trusted: a crop that is not finite and positive is no crop, a zoom that is not finite is no zoom.
struct VideoAnnotationCanvasGeometryInputs {
    // The size the video takes in the canvas before the padding scale, and the canvas's size.
    Size contentSize;
    Size canvasSize;
    std::optional<Size> sourcePixelSize;
    std::optional<Rect> videoCropRect;
    double canvasScale = 1;
    DeviceFrameStyle deviceFrameStyle = DeviceFrameStyle::none;
    DeviceFrameOrientation deviceFrameOrientation = DeviceFrameOrientation::portrait;
    DeviceFrameContentFit deviceFrameContentFit = DeviceFrameContentFit::fill;
    double deviceFrameContentOffsetX = 0;
    double deviceFrameContentOffsetY = 0;
    ZoomTransform zoom;

    static VideoAnnotationCanvasGeometryInputs of(EditorViewModel&, Size contentSize, Size canvasSize);
};

// An outline around a member of the chip selected in the annotation lane.
struct OutlineBox {
    Uuid id;
    Rect rect;

    bool operator==(const OutlineBox&) const = default;
};

namespace VideoAnnotationCanvasGeometry {

// Above this the zoom camera counts as zoomed.
inline constexpr double zoomThreshold = 1.001;
// How far the hit area reaches past an annotation's box while nothing is edited.
inline constexpr double hitAreaOutset = 12;

// The crop when it is finite with a positive width and height, else none.
std::optional<Rect> usableCrop(const std::optional<Rect>&);
// The device frame, its screen and the cropped video in it; none unless the source size, a frame
// style, a cropped size with area, the style's metrics, a canvas and frame with area and a finite
// positive scale are all there.
std::optional<DeviceFramePreviewGeometry> deviceGeometry(const VideoAnnotationCanvasGeometryInputs&);
// Where the cropped video is drawn: the device content rectangle, else the content at the padding
// scale centred in the canvas on whole points.
Rect sourcePlacement(const VideoAnnotationCanvasGeometryInputs&, const std::optional<DeviceFramePreviewGeometry>&);
// What the zoom enlarges about: the device screen when the video fills it centred, else the device
// content, else the placement.
Rect zoomReference(const VideoAnnotationCanvasGeometryInputs&, const std::optional<DeviceFramePreviewGeometry>&, const Rect& placement);
// The whole frame around the cropped placement.
Rect uncroppedFrame(const Rect& placement, const std::optional<Rect>& crop);
// A rectangle through the zoom camera about the reference; unchanged unless zoomed.
Rect zoomed(const Rect&, const Rect& reference, const ZoomTransform&);

struct Mapping {
    std::optional<DeviceFramePreviewGeometry> device;
    Rect sourcePlacement;
    Rect zoomReference;
    // The whole video frame on the canvas: the annotation canvas's content rectangle.
    Rect contentRect;
    // New marks start over the device screen or the picture, never over the padding.
    AnnotationCanvasCreationRegion creationRegion;
};
Mapping map(const VideoAnnotationCanvasGeometryInputs&);

// The smallest and largest corners of a stroke's normalised points; none without points.
std::optional<std::pair<Point, Point>> strokeCorners(const std::vector<Point>&);
// An annotation's box on the canvas for a content rectangle; none for a stroke without points or a
// point that is not finite.
std::optional<QRectF> box(const Annotation&, const Rect& contentRect);
// The hit area: the whole canvas while annotations are edited, else each visible annotation's box
// grown by the outset.
QPainterPath interactionShape(bool takesWholeCanvas, const std::vector<Annotation>& visible, const Rect& contentRect, Size canvasSize);
// The outlines of the visible members of the selected chip, each box grown by its kind's margin.
std::vector<OutlineBox> chipOutlineBoxes(const std::vector<Annotation>& visible, const std::vector<Uuid>& members, const Rect& contentRect);

}

}
