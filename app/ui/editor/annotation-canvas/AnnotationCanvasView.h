#pragma once

#include "app/editor/screenshot/RecognizedTextFragment.h"
#include "app/editor/screenshot/RecognizedTextLineLayout.h"
#include "app/editor/tools/DrawTool.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasGeometry.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasInputs.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasMenuItem.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasRoutines.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasState.h"
#include "platform/exec/MainExecutor.h"
#include "platform/signal/Connection.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QVariantAnimation;

namespace kestrovane {

struct ActiveTextCanvas;
struct EditorKeyEvent;
struct DSAnimation;
class DSMovementAnimator;
struct AnnotationTextInputBridge;
class AnnotationTextInputHostView;

// The loupe whose magnification handle is dragged or hovered: its magnification as drawn (1.25 to 4)
// and where its tooltip is centred, in canvas points.
struct LoupeMagnificationFeedback {
    Uuid annotationID;
    double magnification = 0;
    Point tooltipPosition;
};

class AnnotationCanvasInputArea;
class AnnotationCanvasKeyMonitor;
class AnnotationCanvasRightClickMonitor;
class AnnotationCanvasShiftMonitor;
class EditorViewModel;

// The transparent layer over the editor's picture on which annotations are drawn and edited. It paints,
// bottom to top: the committed annotations with the selected one's chrome right after it (or, as the
// editing overlay over a host that draws the bodies, the ghosts and the chrome alone), then, unless it
// only shows committed annotations, the creation preview, the freehand preview, the mosaic regions,
// the crop frame, the recognised text, the typed text, the Shift constraint badge and the loupe
// tooltip. One pointer gesture goes to the handler of the tool in hand; the pointer is taken only over
// the hit area (the interaction path, or the whole canvas) by an input widget kept over the canvas in
// its parent, and reaches the widgets beneath elsewhere. Showing committed annotations only, it takes
// no input at all. The view state lasts as long as the widget; a host that makes a new canvas starts
// from the initial state. Main thread only.
class AnnotationCanvasView final : public QWidget {
public:
    AnnotationCanvasView(std::shared_ptr<EditorViewModel>, AnnotationCanvasInputs, QWidget* parent = nullptr,
        AnnotationCanvasRoutines = {});
    ~AnnotationCanvasView() override;

    // The inputs of this update; the view state stays. Repaints.
    void setInputs(AnnotationCanvasInputs);
    const AnnotationCanvasInputs& inputs() const { return m_inputs; }
    void setRoutines(AnnotationCanvasRoutines);
    // Names the canvas and, with "Input" after the name, its input widget.
    void setObjectNames(const QString& canvasName);
    // Presses at these canvas points go to the widgets beneath, which take them first.
    void setYieldsPress(std::function<bool(Point)>);

    EditorViewModel& viewModel() const { return *m_viewModel; }
    AnnotationCanvasState& state() { return m_state; }
    const AnnotationCanvasState& state() const { return m_state; }
    // The two fields with reactions of their own change through these; each reacts on a change only.
    void setDragCurrent(std::optional<Point>);
    void setEditingTextAnnotationId(std::optional<Uuid>);
    // Typed text of a session becomes active or ends: the text layers follow.
    void updateActiveTextLayers();

    // The layers of this canvas's mode, bottom to top, in canvas points: what the widget paints, and what
    // a host that draws the canvas into a picture of its own paints there.
    void paintLayers(QPainter&) const;

    // The content's place and scale, and the canvas size every layer spans.
    AnnotationCanvasGeometry annotationGeometry() const;
    Size effectiveCanvasSize() const;
    QRectF contentRect() const;
    // Pixels per canvas point of the window's display, read afresh.
    double displayScale() const { return devicePixelRatioF(); }

    // The flags of this evaluation.
    bool isCrop() const;
    bool isMosaicScreenshot() const;
    bool isTextRecognition() const;
    bool takesInput() const { return m_inputs.layerMode != AnnotationCanvasLayerMode::committedAnnotations; }

    // The gesture, by the tool in hand at the event; a drag Escape cancelled ends silently.
    void dragChanged(const CanvasDragValue&);
    void dragEnded(const CanvasDragValue&);
    void hover(std::optional<Point>);
    void fillContextMenu(QMenu&);

    // Pointer editing: a drag that creates a shape, moves an annotation or drags a handle of the
    // selected one, and taps that select, clear, place a number or go to the text tool. During a drag
    // the editor is changed without undo; its end files one step. Sizes that would divide by a content
    // without extent, or give a value that is not finite, change nothing.
    // Under this many canvas points a gesture is a tap; a move or a creation starts at it.
    static constexpr double tapThreshold = 4;
    void handleAnnotationDragChanged(const CanvasDragValue&);
    void handleAnnotationDragEnded(const CanvasDragValue&);
    void handleSelectionOnlyDragEnded(const CanvasDragValue&);
    // The end point as the tool holds it (boxes square with Shift, a loupe always square, lines and
    // arrows on 45° steps with Shift), and the annotation the tool draws between two canvas points.
    Point shiftConstrained(Point from, Point to) const;
    std::optional<Annotation> makeDrawAnnotation(Point from, Point to) const;
    void handleNumberToolTap(Point);
    void clearAnnotationAndMosaicSelection();
    // The topmost visible annotation at a canvas point.
    std::optional<Annotation> firstHit(Point) const;

    // A freehand stroke: samples at least half a content unit apart from the press point on, smoothed
    // into one annotation at the end; a stroke that smooths to fewer than two points adds nothing.
    void handleFreehandDragChanged(const CanvasDragValue&);
    void handleFreehandDragEnded(const CanvasDragValue&);
    void appendFreehandPointIfNeeded(QPointF normalised, double time);
    bool addFreehandStroke();

    // A faded copy of each ghost of a video annotation selected outside its time range, with its dashed
    // outline (none for a stroke without points); effects get the outline alone.
    void drawGhosts(QPainter&, const AnnotationCanvasGeometry&) const;
    static std::optional<QPainterPath> ghostOutline(const Annotation&, const AnnotationCanvasGeometry&);
    // The loupe being dragged out on a video, published for the video preview to draw live.
    void syncVideoLoupeDragPreview();

    // The crop tool's drag: picked once it has gone 4 points from its press (a corner, an edge, inside to
    // move, else a new rectangle), then each change writes the editor's crop rectangle from the
    // rectangle the drag started with, held to the crop's aspect ratio.
    void handleCropDragChanged(const CanvasDragValue&);

    // A screenshot's mosaic regions: a drag from 4 points on takes a corner of the selected region, else
    // moves the topmost region pressed, else draws a new one; live writes have no undo, the end files
    // one "Move Mosaic" step. On a video the mosaic tool draws mosaic annotations as the other tools.
    void handleMosaicDragChanged(const CanvasDragValue&);
    void handleMosaicDragEnded(const CanvasDragValue&);
    void applyMosaicRegionDuringDrag(std::size_t index, const Rect&, bool force);

    // Highlights dim the rest of the content; a loupe shows the screenshot enlarged 1.25 to 4 times
    // inside its ellipse, mosaic regions still mosaicked.
    void drawHighlightEffects(QPainter&, const std::vector<Annotation>&, const AnnotationCanvasGeometry&) const;
    void drawLoupe(QPainter&, Point start, Point end, double magnification, const AnnotationCanvasGeometry&) const;
    std::optional<LoupeMagnificationFeedback> loupeMagnificationFeedback() const;
    // 30 points above the handle (below it near the top), kept off the canvas's sides and ends.
    static Point loupeTooltipPosition(const QRectF& loupe, double magnification, Size canvasSize, Size contentSize);

    // Ctrl-C copies the selected mosaic region, else the selected annotation, else (recognising text)
    // the selected recognised text; Ctrl-V pastes the canvas's copied item. Any other modifier, any
    // other key, nothing to copy or an empty clipboard leave the key to the rest of the key handling.
    bool handleCanvasClipboardShortcut(const EditorKeyEvent&);
    // Pastes 12 points right of and below the copy and selects it; false when nothing was pasted.
    bool pasteCopiedCanvasItem();
    // The paste offset in normalised content units; none when the content has no finite size.
    std::optional<Point> pasteOffset() const;
    // The keys of the canvas's window, first step that decides ends: nothing while typed text, the
    // export sheet, the style controls or a text field have the key; Escape steps back one level (a
    // drag first); a running timing edit swallows Return, the deletes, the arrows and Ctrl-V; Return
    // applies the crop or opens the selected text; the deletes remove the selected region, chip or
    // annotation; then the clipboard keys, the arrow nudges and the tool letters. True when taken.
    bool handleKeyDownEvent(const EditorKeyEvent&);
    // The held mouse buttons say whether a drag of another view is under way.
    bool handleEscapeKey(Qt::MouseButtons held);
    bool cancelAnnotationMoveOrResize();
    bool cancelMosaicMoveOrResize();
    bool commitRunningCreation();
    bool hasVideoEscapeStep(Qt::MouseButtons held) const;
    // The visible selected annotation moves 1 content unit, 10 with Shift, as one "Move" step per press.
    bool handleAnnotationNudgeKey(const EditorKeyEvent&);
    // What lies under the last hover point is selected before the context menu opens.
    void handleRightClickContextSelection();

    // The pointer shape for a canvas point, and the one shape the canvas holds on its cursor sink.
    AnnotationCanvasCursorStyle cursorStyle(Point) const;
    void updateCursor(Point);
    void clearPushedCursor();

    // The canvas's context menu for the state now; empty for no menu.
    std::vector<AnnotationCanvasMenuItem> annotationContextMenu();
    std::optional<AnnotationCanvasMenuItem> pasteCanvasItemButton();

    // The annotation whose body this canvas leaves out: the one typed inline, or in the committed mode
    // the one another canvas edits.
    bool isEditingTextAnnotation(const Annotation&) const;

    // Inline text: one session from a tap, a key or the editor's request to its commit or cancel. A new
    // text is written on commit; an edited one is changed as one undo step, or removed when emptied.
    // Values of the session, read afresh: the edited annotation (any kind, among all of the project's),
    // where the text line starts, its font size (never under 8 points), colour and background, and the
    // selected annotation when it is a text.
    std::optional<Annotation> editingTextAnnotation() const;
    std::optional<Point> activeTextOrigin() const;
    double activeTextFontSize() const;
    QColor activeTextColor() const;
    bool activeTextShowsBackground() const;
    std::optional<Annotation> selectedTextAnnotation() const;
    ActiveTextCanvas activeTextCanvas() const;
    void handleTextToolTap(Point);
    // Each answers whether it took the tap.
    bool handleTextSelectionTap(const Annotation&);
    bool handleTapWhileEditingText(Point);
    void handleTextEditRequest(const std::optional<Uuid>&);
    void startTextEditing(const Annotation&);
    // The one way in and out of a session: a fresh session id, the caret after the content.
    void resetTextInputSession(std::optional<Point> position, std::u16string content, std::optional<Uuid> editingAnnotationId);
    void commitTextIfNeeded();
    void finishTextInputWithEscape();
    // The text input of the session shown, if any.
    AnnotationTextInputHostView* textInputHost() const { return m_textInputBridge.get(); }

    // The constraint badge's label for a tool, empty for tools without one, and the capsule it fills
    // for a drag: centred between the two x, 20 points above the higher point, never above y = 12.
    static const char* constraintBadgeLabel(std::optional<DrawTool>);
    static QRectF constraintBadgeRect(const char* label, Point dragStart, Point dragCurrent);
    // Whether the badge is present for the current drag, tool and Shift key; it fades in and out.
    bool isConstraintBadgePresent() const;
    void updateConstraintBadge();

    // Recognised text under the text-recognition tool: the line under the pointer is highlighted while
    // nothing is selected, and a drag selects from the caret under its press to the one under the
    // pointer, as in a text view. A press clears the selection; a release under 4 points from its press
    // is a click, which only clears; while recognition runs, presses and drags are ignored and a
    // release keeps the selection. Sizes are the layer's, in canvas points.
    // The layouts of the recognised lines, from the cache while lines, geometry and size are unchanged.
    const std::vector<RecognizedTextLineLayout>& recognizedTextLineLayouts(Size) const;
    std::vector<RecognizedTextLineLayout> buildRecognizedTextLineLayouts(Size) const;
    std::vector<Rect> polishedRecognizedTextHoverRects(Size, double displayScale) const;
    std::vector<Rect> selectedRecognizedTextSelectionRects(Size) const;
    std::vector<Rect> polishedRecognizedTextSelectionRects(Size, double displayScale) const;
    // The hover highlight, then the selection over it.
    void textRecognitionOverlay(QPainter&, Size) const;
    void handleTextRecognitionDragChanged(const CanvasDragValue&);
    void handleTextRecognitionDragEnded(const CanvasDragValue&);
    void beginTextRecognitionDrag(Point);
    void finishTextRecognitionDrag(Point, Point fallbackAnchor);
    // Each answers the fragments now selected: none when the selection was cleared.
    std::vector<RecognizedTextFragment> updateRecognizedTextSelection(Point from, Point to);
    std::vector<RecognizedTextFragment> updateRecognizedTextSelection(const RecognizedTextCaretLocation& anchor, Point to,
        const std::vector<RecognizedTextLineLayout>&);
    static bool recognizedTextFragmentReadingOrder(const RecognizedTextFragment&, const RecognizedTextFragment&);

    // The canvas follows a change of the tool in hand: typed text is committed, a running move, resize
    // or region drag is put back without undo and the rest of its gesture ignored, every drag field is
    // reset, the crop rectangle is made (crop) or dropped with its ratio (any other tool), the
    // recognised selection is kept (text recognition, which deselects and readies itself) or cleared,
    // and the cursor is brought up to date where the pointer rests.
    void resetInteractionForTool(std::optional<DrawTool>);

protected:
    void paintEvent(QPaintEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void installDefaultRoutines();
    void installDefaultTextRoutines();
    void installDefaultCropRoutines();
    void installDefaultEffectRoutines();
    void installDefaultMosaicRoutines();
    void installDefaultClipboardRoutines();
    void installDefaultKeyRoutines();
    void installDefaultCursorRoutines();
    bool handleDeleteKey();
    bool handleToolLetter(const EditorKeyEvent&);
    std::optional<std::size_t> validSelectedMosaicIndex() const;
    Annotation resized(Point location) const;
    bool commitRunningEdit();
    void addDrawnShape(Point to);
    void selectHit(const Annotation&);
    void tapAt(Point);
    void refreshCursor();
    std::pair<const AnnotationCanvasRoutines::DragHandler*, const AnnotationCanvasRoutines::DragHandler*> dragHandlers() const;
    void connectModel();
    void placeInputArea();
    void updateInputArea();
    // The tasks live while the canvas is shown. The keyed ones start again when their key changes; the
    // keys are read on the turn after a change, once the change is complete.
    void setTasksRunning(bool);
    void scheduleTaskKeyCheck();
    void stopInputTasks();
    std::optional<Uuid> loupeMagnificationFeedbackID() const;
    void updateTaskKeys();
    void startLoupeTooltipTask(std::optional<Uuid> key);
    void startCaretBlinkTask(bool textIsActive);
    void blinkCaret();
    void setShiftHeld(bool);
    std::optional<Point> sessionTextOrigin() const;
    void withdrawTextSession(const Uuid&);
    AnnotationTextBridgeCallbacks textBridgeCallbacks(const Uuid& session);
    AnnotationTextInputBridge textInputBridgeValue(const Uuid& session);

    void paintLayerStack(QPainter&, const AnnotationCanvasGeometry&) const;
    void paintCommittedLayer(QPainter&, const AnnotationCanvasGeometry&) const;
    void paintEditingOverlayLayer(QPainter&, const AnnotationCanvasGeometry&) const;
    void paintCreationPreview(QPainter&, const AnnotationCanvasGeometry&) const;
    void paintFreehandPreview(QPainter&, const AnnotationCanvasGeometry&) const;
    void paintMosaicOverlay(QPainter&, const AnnotationCanvasGeometry&) const;
    void paintConstraintBadge(QPainter&) const;
    void paintActiveText(QPainter&, const AnnotationCanvasGeometry&) const;
    void paintLoupeTooltip(QPainter&, const AnnotationCanvasGeometry&) const;
    // Moves a presence (0 gone, 1 shown) along the animation, at once under reduced motion.
    void animatePresence(DSMovementAnimator&, bool present, const DSAnimation&) const;
    // The typed text fades in with each session and the one that ends fades out from its last look.
    void fadeActiveText(std::optional<ActiveTextCanvas> leaving);
    bool copyRecognizedText();
    void installDefaultTextRecognitionRoutines();
    void installDefaultReactionRoutines();
    std::optional<RecognizedTextCaretLocation> recognizedTextCaret(Point, const std::vector<RecognizedTextLineLayout>&) const;
    void clearRecognizedTextSelection();
    bool restoreRunningEditSilently();
    // Every field of a mosaic drag back to none.
    void resetMosaicDrag();
    // The tool's and the edit request's reactions run on the turn after a change, once it is stored.
    void scheduleSettledReactions();
    void runSettledReactions();

    std::shared_ptr<EditorViewModel> m_viewModel;
    AnnotationCanvasInputs m_inputs;
    AnnotationCanvasRoutines m_routines;
    std::function<bool(Point)> m_yieldsPress;
    AnnotationCanvasState m_state;
    QPointer<AnnotationCanvasInputArea> m_inputArea;
    std::unique_ptr<AnnotationCanvasKeyMonitor> m_keyMonitor;
    std::unique_ptr<AnnotationCanvasRightClickMonitor> m_rightClickMonitor;
    std::vector<Connection> m_connections;
    std::optional<DrawTool> m_lastTool;
    std::size_t m_lastMosaicCount = 0;
    bool m_tasksRunning = false;
    MainExecutor& m_executor;
    MainExecutor::Scheduled m_taskKeyCheck;
    bool m_taskKeyCheckPending = false;
    // A running keyed task's key and its next step.
    std::optional<std::optional<Uuid>> m_loupeTaskKey;
    MainExecutor::Scheduled m_loupeTaskStep;
    std::optional<bool> m_caretTaskKey;
    MainExecutor::Scheduled m_caretTaskStep;
    std::unique_ptr<AnnotationCanvasShiftMonitor> m_shiftMonitor;

    // The typed text: the session whose input is shown, and the session whose commit the editor holds.
    std::optional<Uuid> m_shownTextSession;
    // Taken down on the next turn: its own key press or commit may be what ends the session.
    struct LaterDeletion {
        void operator()(QObject*) const;
    };
    std::unique_ptr<AnnotationTextInputHostView, LaterDeletion> m_textInputBridge;
    std::optional<Uuid> m_commitHandlerSession;

    // The typed text's presence, and the text of an ended session while it fades out.
    DSMovementAnimator* m_textPresence = nullptr;
    DSMovementAnimator* m_leavingTextPresence = nullptr;
    std::unique_ptr<ActiveTextCanvas> m_leavingText;
    // The loupe tooltip's presence, and where and what it showed last, kept while it leaves.
    DSMovementAnimator* m_tooltipPresence = nullptr;
    mutable std::optional<LoupeMagnificationFeedback> m_shownTooltip;

    // The constraint badge fades; while it fades out it keeps its last label and place.
    QVariantAnimation* m_badgeFade = nullptr;
    double m_badgeOpacity = 0;
    double m_badgeFadeFrom = 0;
    double m_badgeFadeTo = 0;
    bool m_badgeShown = false;
    const char* m_badgeLabel = "";
    QRectF m_badgeRect;
    // The layer a ghost's faded copy is drawn into, kept between paints.
    mutable QImage m_ghostLayer;

    // The values the settled reactions last answered, and their pending run.
    std::optional<Uuid> m_lastTextEditRequest;
    MainExecutor::Scheduled m_settledReactions;
    bool m_settledReactionsPending = false;
    // The press of the text-recognition gesture under way, to tell its first report from its moves.
    std::optional<Point> m_textRecognitionPress;
};

}
