#include "app/ui/editor/timeline/TimelineViewportInputBridge.h"

#include "app/ui/editor/timeline/TimelineViewportScrollRules.h"

#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace Rules = TimelineViewportScrollRules;

TimelineViewportInputBridge::TimelineViewportInputBridge(Callbacks callbacks, QWidget* parent)
    : QWidget(parent)
    , m_callbacks(std::move(callbacks))
    , m_monitor({ QEvent::MouseButtonPress, QEvent::MouseButtonDblClick, QEvent::Wheel, QEvent::NativeGesture },
          [this](QObject& receiver, QEvent& event) { return handle(receiver, event); })
{
    setObjectName("timeline_viewportInput");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TimelineViewportInputBridge::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
}

void TimelineViewportInputBridge::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_monitor.install();
}

void TimelineViewportInputBridge::hideEvent(QHideEvent* event)
{
    m_monitor.remove();
    QWidget::hideEvent(event);
}

// Only events of this window, while the bridge shows and is not faded out, at a point over it.
bool TimelineViewportInputBridge::concerns(QObject& receiver, QPointF global, QPointF& local) const
{
    auto* widget = qobject_cast<QWidget*>(&receiver);
    if (!widget || widget->window() != window() || !isVisible() || !(window()->windowOpacity() > 0))
        return false;
    local = mapFromGlobal(global);
    return rect().toRectF().contains(local);
}

void TimelineViewportInputBridge::magnify(double delta, double x)
{
    if (std::isfinite(delta) && std::abs(delta) > Rules::deadZone && m_callbacks.onMagnify)
        m_callbacks.onMagnify(delta, std::clamp(x, 0.0, double(width())));
}

bool TimelineViewportInputBridge::handle(QObject& receiver, QEvent& event)
{
    if (!event.isPointerEvent() && event.type() != QEvent::NativeGesture)
        return false;
    auto& pointer = static_cast<QSinglePointEvent&>(event);
    if (!qobject_cast<QWidget*>(&receiver))
        return false;
    const Sighting sighting { int(event.type()), pointer.timestamp(), pointer.globalPosition() };
    if (m_lastSighting == sighting)
        return m_lastDecision;
    m_lastSighting = sighting;
    m_lastDecision = decide(receiver, event);
    return m_lastDecision;
}

bool TimelineViewportInputBridge::decide(QObject& receiver, QEvent& event)
{
    QPointF local;
    switch (event.type()) {
    case QEvent::NativeGesture: {
        auto& gesture = static_cast<QNativeGestureEvent&>(event);
        if (gesture.gestureType() != Qt::ZoomNativeGesture || !concerns(receiver, gesture.globalPosition(), local))
            return false;
        magnify(gesture.value(), local.x());
        return true;
    }
    case QEvent::Wheel: {
        auto& wheel = static_cast<QWheelEvent&>(event);
        if (!concerns(receiver, wheel.globalPosition(), local))
            return false;
        const Rules::Scroll scroll = Rules::Scroll::from(wheel);
        if (const auto zoom = Rules::commandScrollMagnificationDelta(scroll)) {
            magnify(*zoom, local.x());
            return true;
        }
        if (scroll.command)
            return false;
        const auto pan = Rules::horizontalPanDelta(scroll);
        if (!pan || !(std::abs(*pan) > Rules::deadZone) || !m_callbacks.onPan)
            return false;
        return m_callbacks.onPan(*pan);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto& mouse = static_cast<QMouseEvent&>(event);
        if (mouse.button() != Qt::LeftButton || !concerns(receiver, mouse.globalPosition(), local))
            return false;
        if (m_clicks.press(mouse.globalPosition(), mouse.timestamp()) < 2)
            return false;
        if (m_callbacks.doubleClickExclusion && m_callbacks.doubleClickExclusion(local))
            return false;
        if (m_callbacks.onDoubleClick)
            m_callbacks.onDoubleClick();
        return true;
    }
    default:
        return false;
    }
}

}
