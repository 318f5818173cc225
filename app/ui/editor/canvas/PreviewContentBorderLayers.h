#pragma once

#include "app/model/look/ContentBorderRecipe.h"
#include "app/ui/editor/canvas/PreviewCanvasLayout.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QPainterPath>

#include <optional>
#include <vector>

class QPainter;

namespace kestrovane {

// One list of border layers drawn around the content rectangle, the first lowest, each shape centred on
// the rectangle's centre, in the area of `canvasSize` (origin top left). Draws and takes no input.
struct PreviewContentBorderLayers {
    std::vector<ContentBorderLayer> layers;
    Size canvasSize;
    Rect contentRect;
    double contentCornerRadius = 0;
    PreviewCanvasLayout::CornerStyle cornerStyle = PreviewCanvasLayout::CornerStyle::continuous;

    // Draws the layers; with a mask's area (canvas coordinates), only inside it.
    void paint(QPainter&, const std::optional<QPainterPath>& within = std::nullopt) const;
};

}
