#pragma once

#include "app/ui/editor/canvas/PreviewCanvasLayout.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QPainterPath>
#include <QRectF>

namespace kestrovane {

// The rounded rectangle every canvas painter draws: the radius held to half the shorter side and to at
// least 0 (a larger one gives a capsule), in the corner style given. Empty for a rectangle that is empty
// or not finite.
QPainterPath previewRoundedRect(const QRectF&, double radius, PreviewCanvasLayout::CornerStyle = PreviewCanvasLayout::CornerStyle::continuous);
// A radius held to half the shorter side of the rectangle and to at least 0; 0 when not finite.
double previewLimitedRadius(double radius, const QRectF&);

QRectF toQRectF(const Rect&);
// A size with lengths that are not finite or below 0 taken as 0.
Size sanitizedPreviewSize(Size);
// The area of that size from the origin.
QRectF previewArea(Size);

}
