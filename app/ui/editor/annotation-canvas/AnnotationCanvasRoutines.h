#pragma once

#include "app/model/annotations/Annotation.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasCursorSink.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"
#include "app/ui/editor/annotation-canvas/CanvasDragValue.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <QPainter>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMouseEvent;
class QMenu;
class QWidget;

namespace kestrovane {

struct AnnotationTextInputBridge;
struct EditorKeyEvent;
class AnnotationTextInputHostView;

// The typed text's session-bound callbacks a text input reports through. Each holds the session it was
// made for and does nothing once the canvas has moved on to another session.
struct AnnotationTextBridgeCallbacks {
    Uuid sessionID;
    std::function<void(std::u16string)> onTextChange;
    std::function<void(std::size_t location, std::size_t length)> onSelectionChange;
    std::function<void()> onSubmit;
    std::function<void()> onCancel;
    // The input's commit of its typed text, or none when it has nothing to commit any more.
    std::function<void(std::function<void()>)> onCommitHandlerChange;
};

// What the canvas calls on its own work: the drawing routines of its layers, its gesture's handlers,
// its hover, context menu and key handling, and its reactions to editor state. The canvas frame decides
// when each runs and with what; a routine it is given nothing for does nothing (a drawing draws
// nothing, a test answers false), except the body and chrome drawing, which are the canvas's own.
struct AnnotationCanvasRoutines {
    using Drawing = std::function<void(QPainter&, const AnnotationCanvasGeometry&)>;
    using AnnotationDrawing = std::function<void(QPainter&, const Annotation&, const AnnotationCanvasGeometry&)>;
    using DragHandler = std::function<void(const CanvasDragValue&)>;

    // Drawing.
    std::function<void(QPainter&, const std::vector<Annotation>&, const AnnotationCanvasGeometry&)> drawHighlightEffects;
    // An annotation's body and the selected one's chrome: the canvas's own drawing unless replaced.
    AnnotationDrawing drawAnnotation;
    AnnotationDrawing drawSelectionBox;
    // The magnified picture of a loupe annotation, within its drawing.
    std::function<void(QPainter&, Point start, Point end, double magnification, const AnnotationCanvasGeometry&)> drawLoupe;
    Drawing drawGhosts;
    std::function<void(QPainter&, const Rect& cropRect, const AnnotationCanvasGeometry&)> cropOverlay;
    Drawing textRecognitionOverlay;
    Drawing loupeMagnificationTooltipOverlay;
    // The typed text with its caret and selection, at the active text origin.
    Drawing activeTextCanvas;
    // The shape a creation drag would make: the end point as Shift holds it, and the annotation.
    std::function<Point(Point from, Point to)> shiftConstrained;
    std::function<std::optional<Annotation>(Point from, Point to)> makeDrawAnnotation;

    // Inline text: where the typed text shows, and the text input placed over the canvas for a session.
    std::function<std::optional<Point>()> activeTextOrigin;
    std::function<std::unique_ptr<AnnotationTextInputHostView>(const AnnotationTextInputBridge&, QWidget* parent)> textInputBridge;
    std::function<void()> commitTextIfNeeded;
    // Taps for the text tool and on text: each of the last two answers whether it took the tap.
    std::function<void(Point)> handleTextToolTap;
    std::function<bool(Point)> handleTapWhileEditingText;
    std::function<bool(const Annotation&)> handleTextSelectionTap;
    std::function<void()> finishTextInputWithEscape;
    std::function<void(const std::optional<Uuid>&)> handleTextEditRequest;

    // The gesture, by tool.
    DragHandler handleAnnotationDragChanged;
    DragHandler handleAnnotationDragEnded;
    DragHandler handleSelectionOnlyDragEnded;
    DragHandler handleCropDragChanged;
    DragHandler handleMosaicDragChanged;
    DragHandler handleMosaicDragEnded;
    DragHandler handleFreehandDragChanged;
    DragHandler handleFreehandDragEnded;
    DragHandler handleTextRecognitionDragChanged;
    DragHandler handleTextRecognitionDragEnded;

    // Whether Shift is down now, as the keyboard says at the call (not as the last event said).
    std::function<bool()> isShiftDown;

    // Hover, the context menu (filled into the menu; an empty menu is not shown) and keys.
    std::function<void(Point)> updateCursor;
    std::function<void()> clearPushedCursor;
    // Where the cursor the canvas decides on goes; the kit's cursor stack unless replaced.
    AnnotationCanvasCursorSink cursorSink;
    std::function<void(QMenu&)> annotationContextMenu;
    // A key press of the canvas's window, before the window's shortcuts; true when it was taken.
    std::function<bool(const EditorKeyEvent&)> handleKeyDownEvent;
    // A right press in the canvas's window, before the context menu opens.
    std::function<void(QMouseEvent&)> handleRightClickContextSelection;

    // Reactions. The canvas times the loupe tooltip itself, keyed by the loupe annotation the
    // magnification feedback is about (none when there is none).
    std::function<std::optional<Uuid>()> loupeMagnificationFeedbackID;
    std::function<void()> syncVideoLoupeDragPreview;
    std::function<void()> toolChangeCleanUp;
};

}
