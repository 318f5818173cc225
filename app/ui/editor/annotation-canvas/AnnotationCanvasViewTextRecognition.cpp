#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/RecognizedTextLineLayoutBuilder.h"
#include "app/editor/screenshot/RecognizedTextSelectionEngine.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/ui/editor/annotation-canvas/RecognizedTextSelectionVisualMetrics.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

namespace Engine = RecognizedTextSelectionEngine;

// The colours of one kind of highlight, as opacities of the accent and of the sheen's white.
struct HighlightStyle {
    double fill;
    double stroke;
    double sheen;
};
constexpr HighlightStyle hoverStyle { 0.10, 0.08, 0.96 * 0.035 };
constexpr HighlightStyle selectionStyle { 0.24, 0.14, 0.96 * 0.06 };

QColor withOpacity(RGBAColor color, double opacity)
{
    color.a *= opacity;
    return DS::Colors::toQColor(color);
}

QRectF qRect(const Rect& rect) { return { rect.x, rect.y, rect.width, rect.height }; }

// Filled, outlined with a hairline, and lit along its top by a hairline sheen.
void drawHighlights(QPainter& painter, const std::vector<Rect>& rects, const HighlightStyle& style, double hairline)
{
    const RGBAColor accent = DS::Colors::accent();
    const QColor fill = withOpacity(accent, style.fill);
    const QPen stroke(withOpacity(accent, style.stroke), hairline);
    const QColor sheen = withOpacity(DS::Colors::white(1), style.sheen);
    for (const Rect& rect : rects) {
        const QRectF highlight = qRect(rect);
        painter.fillRect(highlight, fill);
        painter.setPen(stroke);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(highlight);
        if (highlight.width() > hairline) {
            QPainterPath strip;
            strip.addRoundedRect(QRectF(highlight.left(), highlight.top() + hairline, highlight.width(), hairline), hairline / 2, hairline / 2);
            painter.fillPath(strip, sheen);
        }
    }
}

}

void AnnotationCanvasView::installDefaultTextRecognitionRoutines()
{
    if (!m_routines.textRecognitionOverlay)
        m_routines.textRecognitionOverlay = [this](QPainter& painter, const AnnotationCanvasGeometry&) { textRecognitionOverlay(painter, effectiveCanvasSize()); };
    if (!m_routines.handleTextRecognitionDragChanged)
        m_routines.handleTextRecognitionDragChanged = [this](const CanvasDragValue& value) { handleTextRecognitionDragChanged(value); };
    if (!m_routines.handleTextRecognitionDragEnded)
        m_routines.handleTextRecognitionDragEnded = [this](const CanvasDragValue& value) { handleTextRecognitionDragEnded(value); };
}

bool AnnotationCanvasView::recognizedTextFragmentReadingOrder(const RecognizedTextFragment& a, const RecognizedTextFragment& b)
{
    return ScreenshotTextRecognition::displayReadingOrder(a, b);
}

// The layer size does not enter the layouts: they follow the content rectangle.
std::vector<RecognizedTextLineLayout> AnnotationCanvasView::buildRecognizedTextLineLayouts(Size) const
{
    return RecognizedTextLineLayoutBuilder::buildWithin(*m_viewModel->screenshot().textRecognition().recognizedTextLines(), annotationGeometry().contentRect);
}

const std::vector<RecognizedTextLineLayout>& AnnotationCanvasView::recognizedTextLineLayouts(Size size) const
{
    RecognizedTextLayoutCache& cache = *m_state.recognizedTextLayoutCache;
    const AnnotationCanvasGeometry geometry = annotationGeometry();
    const std::vector<RecognizedTextLine>& lines = *m_viewModel->screenshot().textRecognition().recognizedTextLines();
    if (cache.size == size && cache.geometry == geometry && cache.lines == lines)
        return cache.cachedLayouts;
    cache.cachedLayouts = buildRecognizedTextLineLayouts(size);
    cache.lines = lines;
    cache.geometry = geometry;
    cache.size = size;
    return cache.cachedLayouts;
}

std::optional<RecognizedTextCaretLocation> AnnotationCanvasView::recognizedTextCaret(Point at, const std::vector<RecognizedTextLineLayout>& layouts) const
{
    const std::optional<Engine::LineHit> hit = Engine::lineLayout(at, layouts, RecognizedTextCaretSnap::nearby);
    if (!hit)
        return std::nullopt;
    return RecognizedTextCaretLocation { hit->order, Engine::caretOffset(*hit->layout, at.x) };
}

void AnnotationCanvasView::clearRecognizedTextSelection()
{
    ScreenshotTextRecognition& recognition = m_viewModel->screenshot().textRecognition();
    recognition.recognizedTextSelectionRange().set(std::nullopt);
    recognition.recognizedTextSelectedFragmentIDs().set({});
}

// The whole line is highlighted, never one fragment; of overlapping lines the one whose text centre is
// nearest the pointer's height, the earlier on a tie.
std::vector<Rect> AnnotationCanvasView::polishedRecognizedTextHoverRects(Size size, double scale) const
{
    const ScreenshotTextRecognition& recognition = m_viewModel->screenshot().textRecognition();
    if (m_state.textRecognitionDragStart || recognition.recognizedTextSelectionRange()->has_value()
        || !recognition.recognizedTextSelectedFragmentIDs()->empty() || !m_state.hoverPoint)
        return {};
    const std::optional<Engine::LineHit> hit = Engine::directLineLayout(*m_state.hoverPoint, recognizedTextLineLayouts(size));
    if (!hit)
        return {};
    return RecognizedTextSelectionVisualMetrics::polishedRects({ hit->layout->textRect }, { 0, 0, size.width, size.height }, scale);
}

// A selection made elsewhere by fragment identifiers shows as well.
std::vector<Rect> AnnotationCanvasView::selectedRecognizedTextSelectionRects(Size size) const
{
    const ScreenshotTextRecognition& recognition = m_viewModel->screenshot().textRecognition();
    const std::vector<RecognizedTextLineLayout>& layouts = recognizedTextLineLayouts(size);
    if (const std::optional<RecognizedTextSelectionRange>& range = *recognition.recognizedTextSelectionRange())
        return Engine::selectionRects(*range, layouts);
    return Engine::selectionRects(*recognition.recognizedTextSelectedFragmentIDs(), layouts);
}

std::vector<Rect> AnnotationCanvasView::polishedRecognizedTextSelectionRects(Size size, double scale) const
{
    return RecognizedTextSelectionVisualMetrics::polishedRects(selectedRecognizedTextSelectionRects(size), { 0, 0, size.width, size.height }, scale);
}

void AnnotationCanvasView::textRecognitionOverlay(QPainter& painter, Size size) const
{
    const double scale = std::max(displayScale(), 1.0);
    const double hairline = 1 / scale;
    painter.setRenderHint(QPainter::Antialiasing);
    drawHighlights(painter, polishedRecognizedTextHoverRects(size, scale), hoverStyle, hairline);
    drawHighlights(painter, polishedRecognizedTextSelectionRects(size, scale), selectionStyle, hairline);
}

// The input widget reports a press as the gesture's first change: a change from another press than
// the one under way begins a gesture.
void AnnotationCanvasView::handleTextRecognitionDragChanged(const CanvasDragValue& value)
{
    const bool loading = *m_viewModel->screenshot().textRecognition().recognizedTextIsLoading();
    if (m_textRecognitionPress != value.startLocation) {
        m_textRecognitionPress = value.startLocation;
        if (!loading)
            beginTextRecognitionDrag(value.startLocation);
        if (value.location == value.startLocation)
            return;
    }
    if (loading || !m_state.textRecognitionDragAnchorCaret)
        return;
    m_state.textRecognitionDragCurrent = value.location;
    updateRecognizedTextSelection(*m_state.textRecognitionDragAnchorCaret, value.location, recognizedTextLineLayouts(effectiveCanvasSize()));
}

void AnnotationCanvasView::handleTextRecognitionDragEnded(const CanvasDragValue& value)
{
    m_textRecognitionPress.reset();
    if (m_state.textRecognitionDragStart)
        finishTextRecognitionDrag(value.location, value.location);
}

// A press always removes the previous selection first.
void AnnotationCanvasView::beginTextRecognitionDrag(Point at)
{
    m_state.textRecognitionDragStart = at;
    m_state.textRecognitionDragCurrent = at;
    m_state.textRecognitionDragAnchorCaret = recognizedTextCaret(at, recognizedTextLineLayouts(effectiveCanvasSize()));
    clearRecognizedTextSelection();
    update();
}

void AnnotationCanvasView::finishTextRecognitionDrag(Point at, Point fallbackAnchor)
{
    const Point anchor = m_state.textRecognitionDragStart.value_or(fallbackAnchor);
    const std::optional<RecognizedTextCaretLocation> anchorCaret = m_state.textRecognitionDragAnchorCaret;
    if (!*m_viewModel->screenshot().textRecognition().recognizedTextIsLoading()) {
        if (std::hypot(at.x - anchor.x, at.y - anchor.y) < tapThreshold) {
            // A click on text selects no word or line: it only deselects.
            clearRecognizedTextSelection();
        } else {
            const std::vector<RecognizedTextFragment> selected = anchorCaret
                ? updateRecognizedTextSelection(*anchorCaret, at, recognizedTextLineLayouts(effectiveCanvasSize()))
                : updateRecognizedTextSelection(anchor, at);
            if (selected.empty())
                clearRecognizedTextSelection();
        }
    }
    m_state.textRecognitionDragStart.reset();
    m_state.textRecognitionDragCurrent.reset();
    m_state.textRecognitionDragAnchorCaret.reset();
    refreshCursor();
    update();
}

std::vector<RecognizedTextFragment> AnnotationCanvasView::updateRecognizedTextSelection(Point from, Point to)
{
    const std::vector<RecognizedTextLineLayout>& layouts = recognizedTextLineLayouts(effectiveCanvasSize());
    const std::optional<RecognizedTextCaretLocation> caret = recognizedTextCaret(from, layouts);
    if (!caret) {
        clearRecognizedTextSelection();
        return {};
    }
    return updateRecognizedTextSelection(*caret, to, layouts);
}

std::vector<RecognizedTextFragment> AnnotationCanvasView::updateRecognizedTextSelection(const RecognizedTextCaretLocation& anchor, Point to,
    const std::vector<RecognizedTextLineLayout>& layouts)
{
    const std::optional<RecognizedTextSelectionRange> range = Engine::selectionRange(anchor, to, layouts);
    std::vector<RecognizedTextFragment> fragments = range ? Engine::selectedFragments(*range, layouts) : std::vector<RecognizedTextFragment> {};
    if (fragments.empty()) {
        clearRecognizedTextSelection();
        return {};
    }
    ScreenshotTextRecognition& recognition = m_viewModel->screenshot().textRecognition();
    recognition.recognizedTextSelectionRange().set(range);
    recognition.selectRecognizedTextFragments(fragments);
    return fragments;
}

}
