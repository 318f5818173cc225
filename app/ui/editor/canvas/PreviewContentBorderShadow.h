#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

class QPainter;
class QRectF;

namespace kestrovane {

// The drop shadow of a bordered content: the content grown by the border's outward reach casts it, blurred
// as an export's drop shadow, moved down by the offset (never sideways). Only the shadow is painted, and
// it may reach beyond `canvasSize`: it is not cut there. Draws and takes no input.
struct PreviewContentBorderShadow {
    Size canvasSize;
    Rect contentRect;
    double contentCornerRadius = 0;
    ContentBorderRecipe recipe;
    RGBAColor color;
    double radius = 0;
    double offsetY = 0;

    // The shape that casts the shadow, its corner radius and the canvas the shadow is drawn in.
    struct Geometry {
        Rect shape;
        double cornerRadius = 0;
        double margin = 0;
        Rect drawing;
        bool operator==(const Geometry&) const = default;
    };
    Geometry geometry() const;
    // Where the blurred picture lands: the shape grown by the blur's reach, moved down by the offset.
    QRectF paintedRect() const;

    void paint(QPainter&) const;
};

}
