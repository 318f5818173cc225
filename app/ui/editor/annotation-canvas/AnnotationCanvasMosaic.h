#pragma once

#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasState.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <optional>
#include <vector>

namespace kestrovane {

// The rules of dragging a screenshot's mosaic regions, as plain functions. Regions are normalised to
// the content; points and the grab reach are canvas points.
namespace AnnotationCanvasMosaic {

inline constexpr double dragThreshold = 4;
inline constexpr double cornerReach = 14;
inline constexpr double minimumSide = 0.01;

// The region in canvas points.
Rect mosaicViewRect(const Rect& region, const AnnotationCanvasGeometry&);
// The corner of the region strictly within reach of the point, tested TL, TR, BL, BR.
std::optional<MosaicInteraction> findMosaicResizeHandle(const Rect& region, Point at, const AnnotationCanvasGeometry&);
// The topmost region holding the point (minimum edges in, maximum edges out).
std::optional<std::size_t> hitTestMosaic(const std::vector<Rect>& regions, Point at, const AnnotationCanvasGeometry&);
// The region a move or a corner drag to the point gives from the original; none for other modes. A
// move stays inside the content; a corner never passes the opposite edge.
std::optional<Rect> mosaicDragRect(MosaicInteraction, Point location, const Rect& original, Point moveOffset, const AnnotationCanvasGeometry&);
// The least change worth writing during a drag: one content pixel of the larger side, at least 0.001.
double changeThreshold(Size contentSize);
bool mosaicRectChangedEnough(const Rect&, const std::optional<Rect>& last, Size contentSize);

}

}
