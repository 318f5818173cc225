#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasState.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QPainterPath>
#include <QRectF>

#include <optional>

class QPainter;

namespace kestrovane {

// The crop drag's rules as plain functions. Rectangles are normalised to the content (0…1, y down);
// the grab zones, the overlay and its handles are in canvas points. Every rectangle they give is
// standardised, inside 0…1 and at least `minimumSide` on each side, and finite.
namespace AnnotationCanvasCrop {

inline constexpr double minimumSide = 0.02;
// A drag picks its interaction once it has gone this far from its press.
inline constexpr double dragThreshold = 4;
// Corners and edges are grabbed strictly under this distance.
inline constexpr double grabDistance = 14;

Rect cropRectClampedToImage(const Rect&);
// Clamped, then held to the aspect ratio (width to height of the picture) about the side or corner the
// interaction leaves in place. A ratio or content that gives no finite, positive ratio in normalised
// units is a free crop.
Rect constrainCropRect(const Rect&, CropInteraction, const std::optional<Rect>& original, std::optional<double> aspectRatio, Size contentSize);
// The interaction a press at a canvas point picks on the crop rectangle in canvas points (none: create).
CropInteraction interactionAt(Point press, const std::optional<QRectF>& cropViewRect);
// The rectangle an edge or corner drag to a normalised point gives from the original.
Rect resizedCropRect(const Rect& original, CropInteraction, Point to);
// A move keeps the size and stays inside the content.
Rect movedCropRect(const Rect& original, Point origin);

QPainterPath cropGridPath(const QRectF& view);
QPainterPath cropSelectionHandlePath(const QRectF& view);
// The overlay over a layer of this size: the rest dimmed, the frame, the thirds and the handles.
void drawCropOverlay(QPainter&, const QRectF& view, const QSizeF& layer);

}

}
