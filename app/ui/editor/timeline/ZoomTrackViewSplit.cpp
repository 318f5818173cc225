#include "app/ui/editor/timeline/ZoomTrackView.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/EditorViewModel.h"
#include "app/ui/editor/timeline/SplitModeCursorModifier.h"
#include "app/ui/editor/timeline/TimelineCutLine.h"
#include "app/ui/editor/timeline/TimelineScrubBubble.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"

#include <QMouseEvent>
#include <QPainter>

namespace kestrovane {

std::optional<ZoomSplitTarget> ZoomTrackView::zoomSplitTarget(double x, const std::vector<RenderedZoomSpan>& spans) const
{
    const auto& model = editor();
    return ZoomSplit::zoomSplitTarget(x, spans, m_inputs.pixelsPerSecond, model.project->clips, [&model](const Uuid& id, double sourceTime) {
        return model.zoom().zoomSpanIndexForSplit(id, sourceTime).has_value();
    });
}

void ZoomTrackView::updateSplitTarget(double x, const std::vector<RenderedZoomSpan>& spans)
{
    auto target = zoomSplitTarget(x, spans);
    if (target == m_splitTarget)
        return;
    m_splitTarget = std::move(target);
    syncSplitLayer();
    update();
}

TimelineScrubBubble* ZoomTrackView::splitLabel() const { return m_splitLabel; }

double ZoomTrackView::hairline() const { return TimelineCutLine::devicePixel(devicePixelRatioF()); }

double ZoomTrackView::splitCutLineOffset() const
{
    return m_splitTarget ? TimelineCutLine::offset(m_splitTarget->cutX, devicePixelRatioF()) : 0;
}

// The layer covers the lane in split mode; the split pointer shows only where a cut is possible.
void ZoomTrackView::syncSplitLayer()
{
    const bool splitMode = !spansAreInteractive();
    if (!splitMode && m_splitDrag->isActive())
        m_splitDrag->end();
    if (!splitMode)
        m_splitTarget.reset();
    m_splitLayer->setGeometry(rect());
    m_splitLayer->setVisible(splitMode);
    if (m_splitTarget)
        m_cutLine->place(m_splitTarget->cutX, devicePixelRatioF(), 0, static_cast<int>(m_configuration.splitCutLineHeight));
    m_cutLine->setVisible(m_splitTarget.has_value());
    m_cutLine->raise();
    m_splitLayer->raise();
    m_splitCursor->setEnabled(splitMode && m_splitTarget.has_value());

    // The label floats above the lane, over the row above it, so it lives beside the lane.
    if (!m_splitTarget) {
        if (m_splitLabel)
            m_splitLabel->hide();
        return;
    }
    if (!m_splitLabel && parentWidget())
        m_splitLabel = new TimelineScrubBubble(parentWidget(), TimelineScrubBubble::Digits::tabular);
    if (!m_splitLabel)
        return;
    m_splitLabel->setObjectName("zoomTrack_splitModeTimeLabel");
    m_splitLabel->setTime(m_splitTarget->time);
    const QSizeF capsule = m_splitLabel->capsuleSize();
    const double centreY = height() / 2.0 - ZoomSplit::labelRise;
    m_splitLabel->placeCapsuleAt(QPointF(pos()) + QPointF(ZoomSplit::labelLeadingEdge(*m_splitTarget), centreY - capsule.height() / 2));
    m_splitLabel->show();
    m_splitLabel->raise();
}

void ZoomTrackView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    syncSplitLayer();
}

void ZoomTrackView::splitHover(double x)
{
    updateSplitTarget(x, renderedSpans());
}

void ZoomTrackView::splitDragChanged(double x)
{
    m_hoverTrackX.reset();
    m_lastSplitDragX = ZoomSplit::clampedPressX(x, editor().timeline().timelineDuration(), m_inputs.pixelsPerSecond);
    if (m_lastSplitDragX)
        updateSplitTarget(*m_lastSplitDragX, renderedSpans());
}

// Only a release splits: a drag taken away (a lost grab, a hidden lane) ends without cutting.
void ZoomTrackView::splitDragEnded()
{
    m_hoverTrackX.reset();
    const auto x = std::exchange(m_lastSplitDragX, std::nullopt);
    const auto target = x ? zoomSplitTarget(*x, renderedSpans()) : std::nullopt;
    const bool splits = target && m_splitDrag->isEndingByRelease();
    m_splitTarget.reset();
    syncSplitLayer();
    update();
    if (splits)
        editor().zoom().splitZoomSpan(target->id, target->time);
}

bool ZoomTrackView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_splitLayer)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
        splitHover(static_cast<QMouseEvent*>(event)->position().x());
    } else if (event->type() == QEvent::Leave && !m_splitDrag->isActive()) {
        m_splitTarget.reset();
        syncSplitLayer();
        update();
    }
    return false;
}

void ZoomTrackView::paintSplitTarget(QPainter& painter) const
{
    if (!m_splitTarget)
        return;
    const QRectF highlight(m_splitTarget->x, 0, m_splitTarget->width, height());
    const QPainterPath shape = DSShapes::roundedRectangle(highlight, cornerRadius);
    const RGBAColor accent = DS::Colors::resolveForDarkAppearance(DS::Colors::System::controlAccent);
    painter.fillPath(shape, DS::Colors::toQColor(DS::Colors::withOpacity(accent, 0.16)));
    painter.fillPath(shape, DS::Colors::toQColor(DS::Colors::withOpacity(DS::Glass::Surface::activeFill, 0.24)));
}

}
