#include "app/ui/editor/timeline/ZoomPressTracker.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

template<typename Callback, typename... Args>
void send(const Callback& callback, Args&&... args)
{
    if (callback)
        callback(std::forward<Args>(args)...);
}

ZoomTrackCursor hoverCursor(ZoomTrackDragKind kind)
{
    return kind == ZoomTrackDragKind::move ? ZoomTrackCursor::openHand : ZoomTrackCursor::resizeLeftRight;
}

}

bool ZoomPressTracker::Bounds::contains(Point point) const
{
    return point.x >= 0 && point.x <= width && point.y >= 0 && point.y <= height;
}

ZoomPressTracker::ZoomPressTracker(const ZoomTrackHitIndex& index, Callbacks callbacks)
    : m_index(index)
    , m_callbacks(std::move(callbacks))
{
}

void ZoomPressTracker::setCursor(ZoomTrackCursor cursor) const { send(m_callbacks.setCursor, cursor); }

void ZoomPressTracker::hover(Point point, Bounds bounds)
{
    if (m_press)
        return;
    if (!bounds.contains(point)) {
        exit();
        return;
    }
    if (const auto target = m_index.hitTarget(point.x)) {
        send(m_callbacks.onTrackHover, std::nullopt);
        send(m_callbacks.onSpanHover, target->span.id);
        setCursor(hoverCursor(target->kind));
        return;
    }
    send(m_callbacks.onTrackHover, point.x);
    send(m_callbacks.onSpanHover, std::nullopt);
    setCursor(ZoomTrackCursor::arrow);
}

void ZoomPressTracker::exit()
{
    if (m_press)
        return;
    send(m_callbacks.onTrackHover, std::nullopt);
    send(m_callbacks.onSpanHover, std::nullopt);
    setCursor(ZoomTrackCursor::arrow);
}

void ZoomPressTracker::press(Point point)
{
    // A press whose release went elsewhere ends first.
    if (m_press)
        grabLost();
    m_press = Press { point, m_index.hitTarget(point.x) };
}

void ZoomPressTracker::move(Point point)
{
    if (!m_press)
        return;
    Press& press = *m_press;
    const double distance = std::hypot(point.x - press.start.x, point.y - press.start.y);
    const bool beyondThreshold = distance >= m_index.dragThreshold();
    if (!press.target) {
        if (beyondThreshold)
            press.isClick = false;
        return;
    }
    if (!press.isDragging) {
        if (!beyondThreshold)
            return;
        press.isDragging = true;
        press.isClick = false;
        const auto target = *press.target;
        send(m_callbacks.onSpanBeginDrag, target.span.id, target.kind);
        send(m_callbacks.onDragStateChanged, target.span.id, true);
        setCursor(target.kind == ZoomTrackDragKind::move ? ZoomTrackCursor::closedHand : ZoomTrackCursor::resizeLeftRight);
        // The owner may have ended the press from a callback (its lane went away).
        if (!m_press)
            return;
    }
    send(m_callbacks.onSpanDrag, press.target->span, press.target->kind, point.x - press.start.x);
}

void ZoomPressTracker::release(Point point, Bounds bounds)
{
    if (!m_press)
        return;
    const Press press = *std::exchange(m_press, std::nullopt);
    if (!press.target) {
        if (press.isClick)
            send(m_callbacks.onTrackClick, std::clamp(press.start.x, 0.0, std::max(0.0, bounds.width)));
        send(m_callbacks.onTrackHover, std::nullopt);
        return;
    }
    if (press.isDragging)
        endDrag(press);
    else
        send(m_callbacks.onSpanClick, press.target->span.id);
    hover(point, bounds);
}

void ZoomPressTracker::grabLost()
{
    if (!m_press)
        return;
    const Press press = *std::exchange(m_press, std::nullopt);
    if (!press.target)
        return;
    if (press.isDragging)
        endDrag(press);
    setCursor(ZoomTrackCursor::arrow);
}

void ZoomPressTracker::endDrag(const Press& press)
{
    send(m_callbacks.onDragStateChanged, press.target->span.id, false);
    send(m_callbacks.onSpanEndDrag);
}

}
