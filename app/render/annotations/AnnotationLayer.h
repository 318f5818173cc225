#pragma once

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>

class QPainter;
class QTransform;

namespace kestrovane {

// A transparent image of `size` pixels whose drawn pixels all lie in `pixels`, placed at `origin`.
// Annotations cover a small part of a frame, so a layer keeps only that part: a full 4K layer would
// hold about 33 MB for a few arrows. A null `pixels` is a fully transparent image.
struct AnnotationLayer {
    QSize size;
    QImage pixels;
    QPoint origin;

    bool isTransparent() const { return pixels.isNull(); }
    QRect drawnRect() const { return pixels.isNull() ? QRect() : QRect(origin, pixels.size()); }

    // Draws the layer, mapped through the painter's transform, at the opacity.
    void drawOnto(QPainter&, double opacity = 1) const;
    // The whole image, transparent outside the drawn part.
    QImage toImage() const;
};

// An image laid into a rectangle of the output, scaled to fill it.
struct PlacedImage {
    QImage image;
    QRectF rect;
};

}
