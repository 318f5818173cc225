#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/ui/editor/annotation-canvas/ActiveTextCanvas.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasInputArea.h"
#include "app/ui/editor/annotation-canvas/AnnotationTextInputBridge.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"

#include <QPainter>

#include <QString>

#include <cmath>

namespace kestrovane {

namespace {

std::string utf8(const std::u16string& text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toStdString(); }

std::u16string utf16(const std::string& text)
{
    const QString converted = QString::fromStdString(text);
    return { reinterpret_cast<const char16_t*>(converted.utf16()), static_cast<std::size_t>(converted.size()) };
}

const Annotation::Text* textOf(const Annotation& annotation) { return std::get_if<Annotation::Text>(&annotation.kind); }

std::optional<Annotation> findAnnotation(const std::vector<Annotation>& annotations, const std::optional<Uuid>& id)
{
    if (!id)
        return std::nullopt;
    for (const Annotation& annotation : annotations)
        if (annotation.id == *id)
            return annotation;
    return std::nullopt;
}

}

void AnnotationCanvasView::installDefaultTextRoutines()
{
    AnnotationCanvasRoutines& routines = m_routines;
    if (!routines.activeTextCanvas)
        routines.activeTextCanvas = [this](QPainter& painter, const AnnotationCanvasGeometry&) { activeTextCanvas().draw(painter); };
    if (!routines.textInputBridge)
        routines.textInputBridge = [this](const AnnotationTextInputBridge& bridge, QWidget* parent) {
            return std::make_unique<AnnotationTextInputHostView>(bridge, m_executor, m_inputArea.data(), parent);
        };
    if (!routines.commitTextIfNeeded)
        routines.commitTextIfNeeded = [this] { commitTextIfNeeded(); };
    if (!routines.finishTextInputWithEscape)
        routines.finishTextInputWithEscape = [this] { finishTextInputWithEscape(); };
    if (!routines.handleTextToolTap)
        routines.handleTextToolTap = [this](Point at) { handleTextToolTap(at); };
    if (!routines.handleTapWhileEditingText)
        routines.handleTapWhileEditingText = [this](Point at) { return handleTapWhileEditingText(at); };
    if (!routines.handleTextSelectionTap)
        routines.handleTextSelectionTap = [this](const Annotation& annotation) { return handleTextSelectionTap(annotation); };
    if (!routines.handleTextEditRequest)
        routines.handleTextEditRequest = [this](const std::optional<Uuid>& id) { handleTextEditRequest(id); };
}

std::optional<Annotation> AnnotationCanvasView::editingTextAnnotation() const
{
    return findAnnotation(m_viewModel->project->annotations, m_state.editingTextAnnotationId);
}

std::optional<Point> AnnotationCanvasView::sessionTextOrigin() const
{
    if (const std::optional<Annotation> edited = editingTextAnnotation())
        if (const Annotation::Text* text = textOf(*edited))
            return annotationGeometry().viewPoint(text->position);
    return m_state.textPos;
}

double AnnotationCanvasView::activeTextFontSize() const
{
    double fraction = *m_viewModel->toolDefaults().annotationFontSize();
    if (const std::optional<Annotation> edited = editingTextAnnotation())
        if (const Annotation::Text* text = textOf(*edited))
            fraction = text->fontSize;
    const double size = fraction * annotationGeometry().contentRect.height;
    return std::isfinite(size) ? std::clamp(size, ActiveTextCanvas::minimumFontSize, 4096.0) : ActiveTextCanvas::minimumFontSize;
}

QColor AnnotationCanvasView::activeTextColor() const
{
    const std::optional<Annotation> edited = editingTextAnnotation();
    const RGBAColor color = edited ? edited->color : *m_viewModel->toolDefaults().textColor();
    return DS::Colors::toQColor(color.normalized());
}

bool AnnotationCanvasView::activeTextShowsBackground() const
{
    const std::optional<Annotation> edited = editingTextAnnotation();
    return edited ? edited->textBackground : *m_viewModel->toolDefaults().annotationTextBackground();
}

std::optional<Annotation> AnnotationCanvasView::selectedTextAnnotation() const
{
    std::optional<Annotation> selected = findAnnotation(m_viewModel->annotations().annotations(), *m_viewModel->annotations().selectedAnnotationId());
    if (selected && !textOf(*selected))
        return std::nullopt;
    return selected;
}

ActiveTextCanvas AnnotationCanvasView::activeTextCanvas() const
{
    return { m_state.textContent, activeTextColor(), activeTextFontSize(), m_state.textSelectionRange, m_state.cursorVisible,
        activeTextOrigin().value_or(Point {}), activeTextShowsBackground() };
}

AnnotationTextInputBridge AnnotationCanvasView::textInputBridgeValue(const Uuid& session)
{
    return { m_state.textContent, m_state.textSelectionRange, activeTextOrigin().value_or(Point {}), activeTextFontSize(), activeTextShowsBackground(),
        textBridgeCallbacks(session) };
}

void AnnotationCanvasView::resetTextInputSession(std::optional<Point> position, std::u16string content, std::optional<Uuid> editingAnnotationId)
{
    std::optional<ActiveTextCanvas> leaving = activeTextOrigin() ? std::optional(activeTextCanvas()) : std::nullopt;
    m_state.textPos = position;
    m_state.textSelectionRange = { content.size(), 0 };
    m_state.textContent = std::move(content);
    setEditingTextAnnotationId(editingAnnotationId);
    m_state.textInputSessionID = Uuid::random();
    fadeActiveText(std::move(leaving));
    updateActiveTextLayers();
    update();
    if (!takesInput() || m_viewModel->project->mediaKind == MediaKind::screenshot)
        return;
    if (!position)
        m_inputs.onEditingAnnotationChange(std::nullopt);
    else
        m_inputs.onEditingAnnotationChange(editingAnnotationId ? editingAnnotationId : std::optional(m_state.textInputSessionID));
}

void AnnotationCanvasView::fadeActiveText(std::optional<ActiveTextCanvas> leaving)
{
    if (leaving) {
        m_leavingText = std::make_unique<ActiveTextCanvas>(std::move(*leaving));
        m_leavingTextPresence->jumpTo(m_textPresence->value());
        animatePresence(*m_leavingTextPresence, false, DS::Motion::selection);
    }
    m_textPresence->jumpTo(0);
    animatePresence(*m_textPresence, activeTextOrigin().has_value(), DS::Motion::selection);
}

void AnnotationCanvasView::paintActiveText(QPainter& painter, const AnnotationCanvasGeometry& geometry) const
{
    if (m_leavingText) {
        painter.save();
        painter.setOpacity(m_leavingTextPresence->value());
        m_leavingText->draw(painter);
        painter.restore();
    }
    if (!activeTextOrigin() || !m_routines.activeTextCanvas)
        return;
    painter.setOpacity(m_textPresence->value());
    m_routines.activeTextCanvas(painter, geometry);
}

void AnnotationCanvasView::startTextEditing(const Annotation& annotation)
{
    const Annotation::Text* text = textOf(annotation);
    if (!text)
        return;
    m_viewModel->annotations().selectAnnotation(annotation.id, std::nullopt);
    m_state.selectedMosaicIndex.reset();
    resetTextInputSession(annotationGeometry().viewPoint(text->position), utf16(text->content), annotation.id);
}

void AnnotationCanvasView::handleTextEditRequest(const std::optional<Uuid>& id)
{
    if (!takesInput() || !id)
        return;
    const Uuid requested = *id;
    m_viewModel->annotations().videoAnnotationTextEditRequest().set(std::nullopt);
    if (const std::optional<Annotation> visible = findAnnotation(m_viewModel->annotations().annotations(), requested))
        startTextEditing(*visible);
}

bool AnnotationCanvasView::handleTextSelectionTap(const Annotation& annotation)
{
    if (!textOf(annotation))
        return false;
    if (*m_viewModel->annotations().selectedAnnotationId() == annotation.id) {
        startTextEditing(annotation);
        return true;
    }
    selectHit(annotation);
    return true;
}

void AnnotationCanvasView::handleTextToolTap(Point at)
{
    const std::optional<Annotation> hit = firstHit(at);
    if (m_state.textPos) {
        handleTapWhileEditingText(at);
        return;
    }
    if (hit && textOf(*hit)) {
        handleTextSelectionTap(*hit);
        return;
    }
    if (hit) {
        selectHit(*hit);
        return;
    }
    if (m_inputs.creationRegion && !m_inputs.creationRegion->contains(at))
        return;
    clearAnnotationAndMosaicSelection();
    resetTextInputSession(at, {}, std::nullopt);
}

bool AnnotationCanvasView::handleTapWhileEditingText(Point at)
{
    if (!m_state.textPos)
        return false;
    const std::optional<Annotation> hit = firstHit(at);
    commitTextIfNeeded();
    if (const std::optional<Annotation> current = hit ? findAnnotation(m_viewModel->annotations().annotations(), hit->id) : std::nullopt) {
        if (!handleTextSelectionTap(*current))
            selectHit(*current);
        return true;
    }
    clearAnnotationAndMosaicSelection();
    return true;
}

// A new text takes the colour it was typed in and the text tool's width, also when a change of tool
// is what commits it. The session ends before the editor is written, so that nothing the write sets off
// can commit the same text again.
void AnnotationCanvasView::commitTextIfNeeded()
{
    const std::optional<Uuid> edited = m_state.editingTextAnnotationId;
    EditorAnnotations& annotations = m_viewModel->annotations();
    if (!edited) {
        const std::optional<Point> position = m_state.textPos;
        const std::u16string content = m_state.textContent;
        resetTextInputSession(std::nullopt, {}, std::nullopt);
        if (!position || content.empty())
            return;
        const Rect frame = annotationGeometry().contentRect;
        const double x = frame.width > 0 ? (position->x - frame.x) / frame.width : 0.5;
        const double y = frame.height > 0 ? (position->y - frame.y) / frame.height : 0.5;
        const AnnotationToolDefaults& defaults = m_viewModel->toolDefaults();
        Annotation made;
        made.id = Uuid::random();
        made.kind = Annotation::Text { utf8(content), { x, y }, *defaults.annotationFontSize() };
        made.color = *defaults.textColor();
        made.lineWidth = defaults.annotationLineWidth(DrawTool::text);
        made.textBackground = *defaults.annotationTextBackground();
        annotations.addDrawnAnnotation(made);
        return;
    }
    const std::optional<Annotation> target = findAnnotation(m_viewModel->project->annotations, edited);
    const std::u16string content = m_state.textContent;
    resetTextInputSession(std::nullopt, {}, std::nullopt);
    if (!target || !textOf(*target))
        return;
    if (content.empty()) {
        annotations.removeAnnotation(*edited);
        return;
    }
    Annotation changed = *target;
    std::get<Annotation::Text>(changed.kind).content = utf8(content);
    annotations.replaceAnnotationSilently(changed);
    annotations.commitSelectionEdit(*edited);
    annotations.selectAnnotation(*edited, std::nullopt);
}

// Escape ends typing as Return does: what was typed is kept as one step (an emptied text goes), and the
// tool is put down, one step back from the text tool.
void AnnotationCanvasView::finishTextInputWithEscape()
{
    commitTextIfNeeded();
    m_viewModel->activeDrawTool.set(DrawTool::select);
}

}
