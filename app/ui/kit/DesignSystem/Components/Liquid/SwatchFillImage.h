#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

// Filling a swatch with a picture: scaled to cover the rectangle with its proportions kept, centred,
// the overflow cut at the rectangle.
namespace kestrovane::SwatchFillImage {

void paint(QPainter&, const QImage&, const QRectF&);

}
