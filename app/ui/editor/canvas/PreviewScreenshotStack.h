#pragma once

#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/recording/WindowCaptureSurface.h"
#include "app/ui/editor/canvas/PreviewCanvasLayout.h"
#include "app/ui/editor/canvas/PreviewContentBorderLayers.h"
#include "app/ui/editor/canvas/PreviewContentBorderLayout.h"
#include "app/ui/editor/canvas/PreviewContentBorderShadow.h"
#include "app/ui/editor/canvas/PreviewScreenshotContentLayer.h"
#include "app/ui/editor/canvas/PreviewWindowMasks.h"

#include <QImage>

#include <optional>
#include <vector>

class QPainter;

namespace kestrovane {

// A screenshot shown without a device frame, bottom to top: the border's shadow, the picture outside a
// window's grown surface, the border layers under the content, the screenshot, the layers over it. A
// window capture keeps its transparent surroundings while border and shadow follow its surface. Built
// anew on every update; drawn in the area of `layout.canvasSize` from the origin.
struct PreviewScreenshotStack {
    struct Inputs {
        QImage image;
        std::optional<QImage> pixelatedImage;
        std::vector<Rect> mosaicRegions;
        // The displayed size of the screenshot, points.
        Size contentSize;
        ContentBorderRecipe recipe;
        bool isWindowCapture = false;
        WindowCaptureSurface surface;
        double previewCornerRadius = 0;
        PreviewCanvasLayout::CornerStyle cornerStyle = PreviewCanvasLayout::CornerStyle::continuous;
        PreviewCanvasLayout::Shadow shadow;
        bool isCropActive = false;
    };

    bool isBorderVisible = false;
    bool usesSurface = false;
    std::optional<Rect> normalizedSurface;
    double windowRadius = 0;
    PreviewContentBorderLayout layout;

    std::optional<PreviewContentBorderShadow> shadow;
    std::optional<PreviewScreenshotContentLayer> outerPicture;
    std::optional<PreviewContentBorderLayers> underlay;
    std::optional<PreviewWindowInverseRoundedRectMask> underlayMask;
    PreviewScreenshotContentLayer screenshot;
    std::optional<PreviewContentBorderLayers> overlay;

    static PreviewScreenshotStack make(const Inputs&);
    // What paint() may touch, in its own coordinates: the canvas and the shadow beyond it.
    QRectF bounds() const;
    void paint(QPainter&) const;
};

}
