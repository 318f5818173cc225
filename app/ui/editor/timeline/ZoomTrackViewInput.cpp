#include "app/ui/editor/timeline/ZoomTrackView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/kit/DesignSystem/Components/DestructiveMenuItemStyle.h"
#include "platform/text/Localizer.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace kestrovane {

namespace {

QString menuText(const char* text) { return QString::fromStdString(Localizer::shared().localizedString(text)); }

ZoomPressTracker::Point pointOf(const QMouseEvent& event) { return { event.position().x(), event.position().y() }; }

bool opensContextMenu(const QMouseEvent& event)
{
    if (event.button() == Qt::LeftButton)
        return event.modifiers().testFlag(Qt::ControlModifier);
    return event.button() != Qt::NoButton;
}

}

ZoomPressTracker::Callbacks ZoomTrackView::trackerCallbacks()
{
    return {
        .onTrackHover = [this](std::optional<double> x) { updateHoverTrackX(x); },
        .onSpanHover = [this](std::optional<Uuid> id) { updateHoveredSpanID(id); },
        .onTrackClick = [this](double x) { onTrackClick(x); },
        .onSpanClick = [this](const Uuid& id) {
            m_hoverTrackX.reset();
            select(id);
            sync();
        },
        .onSpanBeginDrag = [this](const Uuid& id, ZoomTrackDragKind kind) {
            m_hoverTrackX.reset();
            beginInteraction(id, kind);
        },
        .onSpanDrag = [this](const RenderedZoomSpan& span, ZoomTrackDragKind kind, double translationX) {
            updateDraggedSpan(span, kind, translationX);
        },
        .onSpanEndDrag = [this] { endInteraction(); },
        .onDragStateChanged = [this](const Uuid& id, bool dragging) {
            m_draggingSpanId = dragging ? std::optional(id) : std::nullopt;
            sync();
        },
        .setCursor = [this](ZoomTrackCursor cursor) { setCursorShape(cursor); },
    };
}

// The lane follows the pointer only in the active window, as a tracking area active in the key window.
bool ZoomTrackView::tracksHover() const { return spansAreInteractive() && window() && window()->isActiveWindow(); }

void ZoomTrackView::setCursorShape(ZoomTrackCursor cursor)
{
    switch (cursor) {
    case ZoomTrackCursor::arrow:
        setCursor(Qt::ArrowCursor);
        break;
    case ZoomTrackCursor::resizeLeftRight:
        setCursor(Qt::SizeHorCursor);
        break;
    case ZoomTrackCursor::openHand:
        setCursor(Qt::OpenHandCursor);
        break;
    case ZoomTrackCursor::closedHand:
        setCursor(Qt::ClosedHandCursor);
        break;
    }
}

void ZoomTrackView::mousePressEvent(QMouseEvent* event)
{
    if (!spansAreInteractive()) {
        event->ignore();
        return;
    }
    if (opensContextMenu(*event)) {
        const auto span = topmostSpan(event->position().x());
        if (!span) {
            event->ignore();
            return;
        }
        event->accept();
        openSpanMenu(span->id, event->globalPosition().toPoint());
        return;
    }
    event->accept();
    m_tracker->press(pointOf(*event));
}

void ZoomTrackView::mouseMoveEvent(QMouseEvent* event)
{
    if (!spansAreInteractive())
        return;
    if (m_tracker->isPressed()) {
        // The release never came: the button is up.
        if (!(event->buttons() & Qt::LeftButton)) {
            m_tracker->grabLost();
            return;
        }
        m_tracker->move(pointOf(*event));
        return;
    }
    if (tracksHover())
        m_tracker->hover(pointOf(*event), { double(width()), double(height()) });
}

void ZoomTrackView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_tracker->isPressed())
        return;
    m_tracker->release(pointOf(*event), { double(width()), double(height()) });
}

void ZoomTrackView::leaveEvent(QEvent* event)
{
    if (!m_tracker->isPressed())
        m_tracker->exit();
    QWidget::leaveEvent(event);
}

void ZoomTrackView::hideEvent(QHideEvent* event)
{
    m_tracker->grabLost();
    QWidget::hideEvent(event);
}

bool ZoomTrackView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
    case QEvent::WindowBlocked:
        m_tracker->grabLost();
        // The pointer is no longer followed outside the active window.
        if (event->type() != QEvent::UngrabMouse && !m_tracker->isPressed()) {
            updateHoverTrackX(std::nullopt);
            updateHoveredSpanID(std::nullopt);
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ZoomTrackView::keyPressEvent(QKeyEvent* event)
{
    if (!m_focusedSpanId || !spansAreInteractive()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Space:
        event->accept();
        if (!event->isAutoRepeat())
            editor().playback().togglePlayPause();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        select(*m_focusedSpanId);
        return;
    case Qt::Key_Menu: {
        event->accept();
        const auto spans = renderedSpans();
        for (const auto& span : spans)
            if (span.id == *m_focusedSpanId)
                openSpanMenu(span.id, mapToGlobal(QPointF(span.x + span.width / 2, height() / 2).toPoint()));
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

void ZoomTrackView::focusSpan(std::optional<Uuid> id)
{
    if (id == m_focusedSpanId)
        return;
    m_focusedSpanId = id;
    update();
    if (id && QAccessible::isActive()) {
        const auto spans = renderedSpans();
        for (std::size_t index = 0; index < spans.size(); ++index) {
            if (spans[index].id != *id)
                continue;
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(static_cast<int>(index));
            QAccessible::updateAccessibility(&focus);
        }
    }
}

// Tab into the lane focuses its first span, Shift-Tab its last.
void ZoomTrackView::focusInEvent(QFocusEvent* event)
{
    const auto spans = renderedSpans();
    if (!spans.empty() && !m_focusedSpanId)
        focusSpan(event->reason() == Qt::BacktabFocusReason ? spans.back().id : spans.front().id);
    sync();
    QWidget::focusInEvent(event);
}

void ZoomTrackView::focusOutEvent(QFocusEvent* event)
{
    // A window that loses activation keeps its focus widget; only a real move away drops the span.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        focusSpan(std::nullopt);
    sync();
    QWidget::focusOutEvent(event);
}

// Tab moves among the spans in the lane's order before leaving the lane.
bool ZoomTrackView::focusNextPrevChild(bool next)
{
    const auto spans = renderedSpans();
    if (m_focusedSpanId && hasFocus()) {
        const auto found = std::find_if(spans.begin(), spans.end(), [&](const auto& span) { return span.id == *m_focusedSpanId; });
        if (found != spans.end()) {
            if (next && found + 1 != spans.end()) {
                focusSpan((found + 1)->id);
                sync();
                return true;
            }
            if (!next && found != spans.begin()) {
                focusSpan((found - 1)->id);
                sync();
                return true;
            }
        }
    }
    focusSpan(std::nullopt);
    return QWidget::focusNextPrevChild(next);
}

std::unique_ptr<QMenu> ZoomTrackView::makeSpanMenu(const Uuid& spanID)
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("zoomTrack_spanMenu");
    const auto exists = [this, spanID] {
        const auto& spans = editor().project->zoomSpans;
        return std::any_of(spans.begin(), spans.end(), [&](const ZoomSpan& span) { return span.id == spanID; });
    };
    const QString removeText = menuText("Remove Zoom Region");
    const QString removeAllText = menuText("Remove All Zoom Regions");
    QAction* remove = menu->addAction(removeText, this, [this, spanID, exists] {
        if (exists())
            editor().zoom().removeZoomSpan(spanID);
    });
    remove->setObjectName("zoomTrack_removeSpan");
    QAction* removeAll = menu->addAction(removeAllText, this, [this] {
        if (!editor().project->zoomSpans.empty())
            editor().zoom().clearZoomSpans();
    });
    removeAll->setObjectName("zoomTrack_removeAllSpans");
    const auto& recording = editor().project->cursorRecording;
    if (recording && !recording->samples().empty()) {
        menu->addSeparator();
        QAction* analyse = menu->addAction(menuText("Re-analyze Auto Zoom"), this, [this] { editor().zoom().generateAutoZoom(); });
        analyse->setObjectName("zoomTrack_reanalyze");
    }
    auto* style = new DestructiveMenuItemStyle({ removeText, removeAllText });
    style->setParent(menu.get());
    menu->setStyle(style);
    return menu;
}

void ZoomTrackView::openSpanMenu(const Uuid& spanID, QPoint globalPosition)
{
    // The menu's own loop takes the pointer: a press in flight ends first.
    m_tracker->grabLost();
    const auto menu = makeSpanMenu(spanID);
    menu->exec(globalPosition);
}

}
