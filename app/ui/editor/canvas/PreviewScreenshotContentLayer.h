#pragma once

#include "app/ui/editor/canvas/PreviewCanvasLayout.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QImage>
#include <QPainterPath>

#include <optional>
#include <variant>
#include <vector>

class QPainter;

namespace kestrovane {

// How the screenshot is cut.
namespace PreviewScreenshotContentClips {
// To a rounded rectangle of the content's size.
struct RoundedRect {
    double radius = 0;
    PreviewCanvasLayout::CornerStyle style = PreviewCanvasLayout::CornerStyle::continuous;
    bool operator==(const RoundedRect&) const = default;
};
// Only the inside of the rounded rectangle `rect` (content coordinates).
struct InsideSurface {
    Rect rect;
    double radius = 0;
    bool operator==(const InsideSurface&) const = default;
};
// Only the outside of the rounded rectangle `rect`.
struct OutsideSurface {
    Rect rect;
    double radius = 0;
    bool operator==(const OutsideSurface&) const = default;
};
struct None {
    bool operator==(const None&) const = default;
};
}
using PreviewScreenshotContentClip = std::variant<PreviewScreenshotContentClips::RoundedRect, PreviewScreenshotContentClips::InsideSurface,
    PreviewScreenshotContentClips::OutsideSurface, PreviewScreenshotContentClips::None>;

// The screenshot aspect-fitted and centred in `contentSize` (origin top left), the pixelated copy over
// it inside the mosaic regions (unit rectangles of the content, cut to the picture) once the copy
// exists, the whole cut by the clip. Draws and takes no input.
struct PreviewScreenshotContentLayer {
    QImage image;
    std::optional<QImage> pixelatedImage;
    std::vector<Rect> mosaicRegions;
    Size contentSize;
    PreviewScreenshotContentClip clip = PreviewScreenshotContentClips::None {};

    // Where the screenshot lies in the content; empty when nothing is drawn.
    QRectF pictureRect() const;
    // The area the clip leaves of the content.
    QPainterPath clipArea() const;
    void paint(QPainter&) const;
};

}
