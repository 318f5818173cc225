#pragma once

#include "app/editor/screenshot/RecognizedTextLine.h"
#include "app/editor/screenshot/RecognizedTextLineLayout.h"
#include "app/editor/screenshot/RecognizedTextSelectionRange.h"
#include "app/model/annotations/Annotation.h"
#include "app/render/annotations/FreehandGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/uuid/Uuid.h"

#include <QPointF>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The handle a resize drag grabs.
enum class AnnotationResizeHandle { arrowStart, arrowEnd, rectTL, rectTR, rectBL, rectBR, loupeMagnification, textResize };

// The kind of crop drag under way.
enum class CropInteraction { none, creating, moving, resizingTop, resizingRight, resizingBottom, resizingLeft, resizingTL, resizingTR, resizingBL, resizingBR };

// The state of a mosaic drag.
enum class MosaicInteraction { none, creating, moving, resizingTL, resizingTR, resizingBL, resizingBR };

// The pointer cursor the canvas shows over itself.
enum class AnnotationCanvasCursorStyle { arrow, crosshair, iBeam, openHand, closedHand };

// The laid-out recognised text lines, kept by one canvas across its repaints; its contents are replaced
// in place by the recognised-text overlay. The layouts stay while the lines (by value), the geometry
// and the layer size they were built for are the current ones. Writing it repaints nothing.
class RecognizedTextLayoutCache {
public:
    RecognizedTextLayoutCache() = default;
    RecognizedTextLayoutCache(const RecognizedTextLayoutCache&) = delete;
    RecognizedTextLayoutCache& operator=(const RecognizedTextLayoutCache&) = delete;

    std::optional<std::vector<RecognizedTextLine>> lines;
    std::optional<AnnotationCanvasGeometry> geometry;
    std::optional<Size> size;
    std::vector<RecognizedTextLineLayout> cachedLayouts;
};

// A UTF-16 range inside the inline text.
struct AnnotationTextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    bool operator==(const AnnotationTextRange&) const = default;
};

// The annotation canvas's own state, in canvas points unless said otherwise: what lasts across updates
// of its inputs for as long as the canvas exists. A new canvas starts from these values, with a text
// session of its own and an empty layout cache.
struct AnnotationCanvasState {
    // A creation drag: where it began and where it is (moves and resizes leave them none).
    std::optional<Point> dragStart;
    std::optional<Point> dragCurrent;
    // A move: the annotation moved and its value when the move began; the annotation the press hit
    // before the drag is known to be a move.
    std::optional<Uuid> movingId;
    std::optional<Annotation> moveOriginal;
    std::optional<Annotation> pendingMoveHit;
    // Escape cancelled the drag under way: the rest of it is ignored.
    bool isDragCancelledByEscape = false;
    std::optional<AnnotationResizeHandle> resizeHandle;
    std::optional<Annotation> resizeOriginal;

    // Inline text: where it was opened, what is typed, the selection in it, the session (a new one
    // replaces the text input), the text annotation edited, and the caret's blink phase.
    std::optional<Point> textPos;
    std::u16string textContent;
    AnnotationTextRange textSelectionRange;
    Uuid textInputSessionID = Uuid::random();
    std::optional<Uuid> editingTextAnnotationId;
    bool cursorVisible = true;

    // The pointer while it is over the hit area.
    std::optional<Point> hoverPoint;
    bool isLoupeMagnificationTooltipVisible = false;
    bool pushedCursor = false;
    std::optional<AnnotationCanvasCursorStyle> pushedCursorStyle;
    bool isShiftHeld = false;

    CropInteraction cropDragMode = CropInteraction::none;
    Point cropMoveOffset;
    std::optional<Rect> cropOriginalRect;

    // Mosaic regions, in canvas points apart from the rectangles, which are normalised.
    std::optional<Point> mosaicDragStart;
    std::optional<Point> mosaicDragCurrent;
    std::optional<std::size_t> selectedMosaicIndex;
    MosaicInteraction mosaicDragMode = MosaicInteraction::none;
    Point mosaicMoveOffset;
    std::optional<Rect> mosaicOriginalRect;
    std::optional<Rect> mosaicLastAppliedDragRect;

    std::optional<Point> textRecognitionDragStart;
    std::optional<Point> textRecognitionDragCurrent;
    std::optional<RecognizedTextCaretLocation> textRecognitionDragAnchorCaret;
    std::shared_ptr<RecognizedTextLayoutCache> recognizedTextLayoutCache = std::make_shared<RecognizedTextLayoutCache>();

    // The freehand stroke being drawn: its raw samples, and its smoothed points normalised.
    std::vector<FreehandGeometry::TimedPoint> freehandRawPoints;
    std::vector<QPointF> freehandPoints;
};

}
