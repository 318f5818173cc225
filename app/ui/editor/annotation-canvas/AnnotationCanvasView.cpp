#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/ui/editor/annotation-canvas/ActiveTextCanvas.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasDrawing.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasInputArea.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasRightClickMonitor.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasShiftMonitor.h"
#include "app/ui/editor/annotation-canvas/AnnotationTextInputBridge.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/exec/Clock.h"

#include <QGuiApplication>
#include <QMenu>
#include <QVariantAnimation>

namespace kestrovane {

namespace {

QRegion regionOf(const QPainterPath& path)
{
    QPainterPath filled = path;
    filled.setFillRule(Qt::WindingFill);
    QRegion region;
    for (const QPolygonF& polygon : filled.toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

template<typename Function, typename... Args>
void callIfSet(const Function& function, Args&&... args)
{
    if (function)
        function(std::forward<Args>(args)...);
}

}

AnnotationCanvasView::AnnotationCanvasView(std::shared_ptr<EditorViewModel> viewModel, AnnotationCanvasInputs inputs, QWidget* parent,
    AnnotationCanvasRoutines routines)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_inputs(std::move(inputs))
    , m_routines(std::move(routines))
    , m_executor(m_viewModel->mainExecutor())
    , m_textPresence(new DSMovementAnimator(0, [this](double) { update(); }, this))
    , m_leavingTextPresence(new DSMovementAnimator(0, [this](double presence) {
        if (presence <= 0)
            m_leavingText.reset();
        update();
    }, this))
    , m_tooltipPresence(new DSMovementAnimator(0, [this](double) { update(); }, this))
    , m_badgeFade(new QVariantAnimation(this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    installDefaultRoutines();
    m_lastTool = *m_viewModel->activeDrawTool;
    m_lastMosaicCount = m_viewModel->annotations().mosaicRegions()->size();
    m_lastTextEditRequest = *m_viewModel->annotations().videoAnnotationTextEditRequest();
    // The fade runs along the kit's quick fade: the animation gives the share of its time gone.
    const double fadeSeconds = DS::Motion::quickFade.passDuration();
    m_badgeFade->setDuration(static_cast<int>(fadeSeconds * 1000));
    m_badgeFade->setStartValue(0.0);
    m_badgeFade->setEndValue(1.0);
    connect(m_badgeFade, &QVariantAnimation::valueChanged, this, [this, fadeSeconds](const QVariant& value) {
        const double progress = DS::Motion::quickFade.progress(value.toDouble() * fadeSeconds);
        m_badgeOpacity = m_badgeFadeFrom + (m_badgeFadeTo - m_badgeFadeFrom) * progress;
        update();
    });
    if (parent) {
        m_inputArea = new AnnotationCanvasInputArea(
            { [this](const CanvasDragValue& value) { dragChanged(value); }, [this](const CanvasDragValue& value) { dragEnded(value); },
                [this](std::optional<Point> location) { hover(location); }, [this](QMenu& menu) { fillContextMenu(menu); },
                [this](Point at) { return m_yieldsPress && m_yieldsPress(at); } },
            parent);
        m_inputArea->hide();
    }
    setObjectNames("editorPreview_annotationCanvas");
    connectModel();
    updateInputArea();
}

void AnnotationCanvasView::setObjectNames(const QString& canvasName)
{
    setObjectName(canvasName);
    if (m_inputArea)
        m_inputArea->setObjectName(canvasName + "Input");
}

bool AnnotationCanvasInputs::defaultReduceMotion() { return MotionPreferences::shared().reduceMotion(); }

void AnnotationCanvasView::animatePresence(DSMovementAnimator& presence, bool present, const DSAnimation& animation) const
{
    const bool reduced = m_inputs.reduceMotion && m_inputs.reduceMotion();
    presence.animateTo(present ? 1 : 0, dsMovementAnimation(animation, reduced));
}

AnnotationCanvasView::~AnnotationCanvasView()
{
    setTasksRunning(false);
    m_settledReactions.cancel();
    clearPushedCursor();
    if (m_shownTextSession)
        withdrawTextSession(*m_shownTextSession);
    delete m_inputArea.data();
}

void AnnotationCanvasView::installDefaultRoutines()
{
    if (!m_routines.drawAnnotation)
        m_routines.drawAnnotation = [this](QPainter& painter, const Annotation& annotation, const AnnotationCanvasGeometry& geometry) {
            AnnotationCanvasDrawing::drawAnnotation(painter, annotation, geometry, m_routines.drawLoupe);
        };
    if (!m_routines.drawSelectionBox)
        m_routines.drawSelectionBox = &AnnotationCanvasDrawing::drawSelectionBox;
    if (!m_routines.shiftConstrained)
        m_routines.shiftConstrained = [this](Point from, Point to) { return shiftConstrained(from, to); };
    if (!m_routines.makeDrawAnnotation)
        m_routines.makeDrawAnnotation = [this](Point from, Point to) { return makeDrawAnnotation(from, to); };
    if (!m_routines.drawGhosts)
        m_routines.drawGhosts = [this](QPainter& painter, const AnnotationCanvasGeometry& geometry) { drawGhosts(painter, geometry); };
    if (!m_routines.syncVideoLoupeDragPreview)
        m_routines.syncVideoLoupeDragPreview = [this] { syncVideoLoupeDragPreview(); };
    if (!m_routines.isShiftDown)
        m_routines.isShiftDown = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };
    const auto own = [this](auto& routine, void (AnnotationCanvasView::*handler)(const CanvasDragValue&)) {
        if (!routine)
            routine = [this, handler](const CanvasDragValue& value) { (this->*handler)(value); };
    };
    own(m_routines.handleAnnotationDragChanged, &AnnotationCanvasView::handleAnnotationDragChanged);
    own(m_routines.handleAnnotationDragEnded, &AnnotationCanvasView::handleAnnotationDragEnded);
    own(m_routines.handleSelectionOnlyDragEnded, &AnnotationCanvasView::handleSelectionOnlyDragEnded);
    own(m_routines.handleFreehandDragChanged, &AnnotationCanvasView::handleFreehandDragChanged);
    own(m_routines.handleFreehandDragEnded, &AnnotationCanvasView::handleFreehandDragEnded);
    installDefaultTextRoutines();
    installDefaultCropRoutines();
    installDefaultEffectRoutines();
    installDefaultMosaicRoutines();
    installDefaultClipboardRoutines();
    installDefaultTextRecognitionRoutines();
    installDefaultReactionRoutines();
    installDefaultKeyRoutines();
    installDefaultCursorRoutines();
}

void AnnotationCanvasView::setRoutines(AnnotationCanvasRoutines routines)
{
    m_routines = std::move(routines);
    installDefaultRoutines();
    update();
}

void AnnotationCanvasView::setYieldsPress(std::function<bool(Point)> yieldsPress) { m_yieldsPress = std::move(yieldsPress); }

void AnnotationCanvasView::setInputs(AnnotationCanvasInputs inputs)
{
    if (!inputs.onEditingAnnotationChange)
        inputs.onEditingAnnotationChange = [](std::optional<Uuid>) {};
    m_inputs = std::move(inputs);
    updateInputArea();
    updateActiveTextLayers();
    update();
}

// Every published change of the editor repaints; the reactions compare the stored value with the one
// arriving, so they run on a change only and never for the value the canvas was shown with.
void AnnotationCanvasView::connectModel()
{
    EditorViewModel& model = *m_viewModel;
    EditorAnnotations& annotations = model.annotations();
    m_connections.push_back(model.objectWillChange().connect([this] {
        update();
        scheduleTaskKeyCheck();
    }));
    m_connections.push_back(model.activeDrawTool.changes().connect([this](const std::optional<DrawTool>&) { scheduleSettledReactions(); }));
    m_connections.push_back(model.look().exportPreset().changes().connect([this](const ExportPreset& preset) {
        if (preset != *m_viewModel->look().exportPreset() && takesInput())
            callIfSet(m_routines.commitTextIfNeeded);
    }));
    m_connections.push_back(annotations.mosaicRegions().changes().connect([this](const std::vector<Rect>& regions) {
        if (regions.size() == m_lastMosaicCount)
            return;
        m_lastMosaicCount = regions.size();
        if (takesInput() && m_state.selectedMosaicIndex && *m_state.selectedMosaicIndex >= regions.size())
            m_state.selectedMosaicIndex.reset();
    }));
    m_connections.push_back(annotations.videoAnnotationTextEditRequest().changes().connect([this](const std::optional<Uuid>&) { scheduleSettledReactions(); }));
}

void AnnotationCanvasView::setDragCurrent(std::optional<Point> current)
{
    if (m_state.dragCurrent == current)
        return;
    m_state.dragCurrent = current;
    callIfSet(m_routines.syncVideoLoupeDragPreview);
    updateConstraintBadge();
    update();
}

void AnnotationCanvasView::setEditingTextAnnotationId(std::optional<Uuid> id)
{
    if (m_state.editingTextAnnotationId == id)
        return;
    m_state.editingTextAnnotationId = id;
    if (!takesInput())
        return;
    // A video's new text has no annotation yet; its session stands for it while it is typed.
    if (!id && m_state.textPos && m_viewModel->project->mediaKind == MediaKind::video)
        id = m_state.textInputSessionID;
    m_inputs.onEditingAnnotationChange(id);
}

AnnotationCanvasGeometry AnnotationCanvasView::annotationGeometry() const
{
    return kestrovane::annotationGeometry(m_inputs.contentSize, m_inputs.canvasSize, m_inputs.contentOrigin, m_viewModel->project->look.canvasScale, isCrop());
}

Size AnnotationCanvasView::effectiveCanvasSize() const { return kestrovane::effectiveCanvasSize(m_inputs.contentSize, m_inputs.canvasSize); }

QRectF AnnotationCanvasView::contentRect() const
{
    const Rect rect = annotationGeometry().contentRect;
    return { rect.x, rect.y, rect.width, rect.height };
}

bool AnnotationCanvasView::isCrop() const { return *m_viewModel->activeDrawTool == DrawTool::crop; }

bool AnnotationCanvasView::isMosaicScreenshot() const
{
    return *m_viewModel->activeDrawTool == DrawTool::mosaic && m_viewModel->project->mediaKind == MediaKind::screenshot;
}

bool AnnotationCanvasView::isTextRecognition() const { return *m_viewModel->activeDrawTool == DrawTool::ocrText; }

bool AnnotationCanvasView::isEditingTextAnnotation(const Annotation& annotation) const
{
    if (m_inputs.layerMode == AnnotationCanvasLayerMode::committedAnnotations)
        return m_inputs.excludedAnnotationId == annotation.id;
    return m_state.textPos && m_state.editingTextAnnotationId == annotation.id;
}

// The handlers of the tool in hand for the drag's changes and its end; none where the tool takes no
// drag (the end of a crop drag is the canvas's own).
std::pair<const AnnotationCanvasRoutines::DragHandler*, const AnnotationCanvasRoutines::DragHandler*> AnnotationCanvasView::dragHandlers() const
{
    switch (m_viewModel->activeDrawTool->value_or(DrawTool::select)) {
    case DrawTool::select:
        return { &m_routines.handleAnnotationDragChanged, &m_routines.handleSelectionOnlyDragEnded };
    case DrawTool::crop:
        return { &m_routines.handleCropDragChanged, nullptr };
    case DrawTool::ocrText:
        return { &m_routines.handleTextRecognitionDragChanged, &m_routines.handleTextRecognitionDragEnded };
    case DrawTool::mosaic:
        return { &m_routines.handleMosaicDragChanged, &m_routines.handleMosaicDragEnded };
    case DrawTool::freehand:
        return { &m_routines.handleFreehandDragChanged, &m_routines.handleFreehandDragEnded };
    default:
        return { &m_routines.handleAnnotationDragChanged, &m_routines.handleAnnotationDragEnded };
    }
}

void AnnotationCanvasView::dragChanged(const CanvasDragValue& value)
{
    if (!takesInput() || m_state.isDragCancelledByEscape)
        return;
    if (const auto* changed = dragHandlers().first)
        callIfSet(*changed, value);
    scheduleTaskKeyCheck();
}

void AnnotationCanvasView::dragEnded(const CanvasDragValue& value)
{
    if (!takesInput())
        return;
    m_textRecognitionPress.reset();
    if (m_state.isDragCancelledByEscape) {
        m_state.isDragCancelledByEscape = false;
        return;
    }
    if (isCrop()) {
        // The crop rectangle stays as the drag left it.
        m_state.cropDragMode = CropInteraction::none;
        m_state.cropMoveOffset = {};
        m_state.cropOriginalRect.reset();
        return;
    }
    if (const auto* ended = dragHandlers().second)
        callIfSet(*ended, value);
    scheduleTaskKeyCheck();
}

void AnnotationCanvasView::hover(std::optional<Point> location)
{
    if (!takesInput())
        return;
    m_state.hoverPoint = location;
    // The recognised line under the pointer is highlighted.
    if (isTextRecognition())
        update();
    if (location)
        callIfSet(m_routines.updateCursor, *location);
    else
        callIfSet(m_routines.clearPushedCursor);
    scheduleTaskKeyCheck();
}

void AnnotationCanvasView::fillContextMenu(QMenu& menu)
{
    if (takesInput())
        callIfSet(m_routines.annotationContextMenu, menu);
}

// The input area lies over the canvas's place in the parent, masked to the hit area, directly beneath
// the canvas in the stacking order so that whatever lay beneath the canvas lies beneath it as well. An
// empty hit area hides it (a widget's empty mask would be no mask at all).
void AnnotationCanvasView::placeInputArea()
{
    if (!m_inputArea)
        return;
    m_inputArea->setGeometry(geometry());
    const Size size = effectiveCanvasSize();
    const QPainterPath path = m_inputs.interactionPath.value_or([&] {
        QPainterPath whole;
        whole.addRect(0, 0, size.width, size.height);
        return whole;
    }());
    const QRegion region = regionOf(path);
    m_inputArea->setMask(region);
    m_inputArea->stackUnder(this);
    m_inputArea->setVisible(takesInput() && isVisible() && !region.isEmpty());
}

void AnnotationCanvasView::updateInputArea()
{
    const bool active = takesInput() && isVisible();
    if (active && !m_keyMonitor)
        m_keyMonitor = std::make_unique<AnnotationCanvasKeyMonitor>(
            [this](QKeyEvent& event, QWidget& receiver) {
                return m_routines.handleKeyDownEvent
                    && m_routines.handleKeyDownEvent(EditorKeyEvent::of(event, receiver, m_executor.clock().monotonicNow()));
            },
            this, AnnotationCanvasKeyMonitor::Timing::beforeShortcuts);
    else if (!active && m_keyMonitor) {
        // The press that ends the input may be under way: the monitor, asking nothing any more, stays to
        // swallow the rest of the press it took.
        m_keyMonitor->setOnKeyDown({});
        m_keyMonitor.release()->deleteLater();
    }
    if (active && !m_rightClickMonitor)
        m_rightClickMonitor = std::make_unique<AnnotationCanvasRightClickMonitor>(
            [this](QMouseEvent& event) { callIfSet(m_routines.handleRightClickContextSelection, event); }, this);
    else if (!active)
        m_rightClickMonitor.reset();
    placeInputArea();
}

void AnnotationCanvasView::moveEvent(QMoveEvent*) { placeInputArea(); }

void AnnotationCanvasView::resizeEvent(QResizeEvent*) { placeInputArea(); }

void AnnotationCanvasView::showEvent(QShowEvent*)
{
    updateInputArea();
    setTasksRunning(true);
}

// Leaving the screen ends the canvas's tasks and pushed cursor and tells the host nothing is edited
// here any more.
void AnnotationCanvasView::hideEvent(QHideEvent*)
{
    updateInputArea();
    setTasksRunning(false);
    callIfSet(m_routines.clearPushedCursor);
    if (!takesInput())
        return;
    m_inputs.onEditingAnnotationChange(std::nullopt);
    if (m_viewModel->annotations().videoLoupeDragPreview()->has_value())
        m_viewModel->annotations().videoLoupeDragPreview().set(std::nullopt);
}

std::optional<Point> AnnotationCanvasView::activeTextOrigin() const
{
    return m_routines.activeTextOrigin ? m_routines.activeTextOrigin() : sessionTextOrigin();
}

}
