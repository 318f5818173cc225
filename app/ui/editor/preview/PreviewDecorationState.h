#pragma once

#include "app/model/look/CanvasBackground.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/look/CursorStyle.h"
#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <QColor>
#include <QImage>

#include <optional>
#include <vector>

namespace kestrovane {

// Every input of the preview's decoration in one value: the canvas and the plain card, the border and
// shadow, the canvas background and the overlays' looks. Built afresh on every update; the layers
// change only when it changed. Floating fields that are NaN make two values differ.
struct PreviewDecorationState {
    Rect canvasBounds;
    Rect contentFrame;
    double contentCornerRadius = 0;
    double borderWidth = 0;
    QColor borderColor;
    std::optional<ContentBorderRecipe> borderRecipe;
    std::optional<Rect> sourceCropRect;
    DeviceFrameStyle deviceFrameStyle = DeviceFrameStyle::none;
    DeviceFrameContentFit deviceFrameContentFit = DeviceFrameContentFit::fill;
    DeviceFrameOrientation deviceFrameOrientation = DeviceFrameOrientation::portrait;
    // Fixed here: the colourway and the offsets reach the device frame through the configuration, so
    // an offset drag or a colourway change leaves the state unchanged.
    DeviceFrameColorway deviceFrameColorway = DeviceFrameColorway::standard;
    double deviceFrameContentOffsetX = 0;
    double deviceFrameContentOffsetY = 0;
    bool shadowEnabled = false;
    float shadowOpacity = 0;
    double shadowRadius = 0;
    double shadowOffsetY = 0;
    CanvasBackgroundMode backgroundMode = CanvasBackgroundMode::solid;
    QColor backgroundColor;
    std::vector<QColor> gradientColors;
    Point gradientStartPoint;
    Point gradientEndPoint;
    // The preset (or chosen) picture of the picture modes; compared by picture, not by pixels.
    QImage presetImage;
    // The mesh's canvas picture when it is rendered already; compared by picture.
    QImage meshImage;
    double blurRadius = 0;
    bool cursorEnabled = false;
    CursorStyle cursorStyle = CursorStyle::defaultArrow;
    double cursorScale = 1;
    bool clickHighlightEnabled = false;
    QColor clickHighlightColor;
    double clickHighlightRadius = 0;
    bool keystrokeOverlayEnabled = false;
    double keystrokeOverlayScale = 1;

    bool operator==(const PreviewDecorationState& other) const;
};

// The radius of a click's ring: 9 up to a cursor scale of 0.5, else 18 times the scale up to 4.
double previewClickHighlightRadius(double cursorScale);
// The keystroke badges' scale held within 0.5…2; 1 when it is no number.
double previewKeystrokeOverlayScale(double scale);

// A colour of the preview's layers: sRGB with each component held within 0…1; red, green and blue that
// are no number become 0, alpha 1.
QColor previewLayerColor(const RGBAColor&);

// The end points of the canvas gradient at an angle over a size, in the gradient's unit space (y up):
// angle 0 runs from the middle of the bottom edge to the middle of the top edge.
std::pair<Point, Point> gradientLayerPoints(double angleDegrees, Size size);

}
