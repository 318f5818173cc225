#pragma once

#include "app/editor/look/appearance/BorderPreset.h"
#include "app/model/look/CanvasPolishPreset.h"

namespace kestrovane {

// The content shadow of a built-in look.
struct PolishShadow {
    double opacity = 0;
    // Blur radius and vertical offset in points.
    double radius = 0;
    double offsetY = 0;
};

// Everything a built-in look sets. Values outside their ranges are clamped when the recipe is applied.
struct PolishRecipe {
    // 1 is no padding; smaller is more.
    double canvasScale = 1;
    CanvasPolishBackgroundValue background;
    BorderPreset border = BorderPreset::none;
    // In points.
    double cornerRadius = 0;
    PolishShadow shadow;
};

}
