#include "app/ui/editor/annotation-canvas/AnnotationCanvasShiftMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

namespace kestrovane {

AnnotationCanvasShiftMonitor::AnnotationCanvasShiftMonitor(std::function<void(bool)> onShift, std::function<bool()> isShiftDown, QWidget* inWindowOf)
    : m_onShift(std::move(onShift))
    , m_isShiftDown(std::move(isShiftDown))
    , m_widget(inWindowOf)
{
    QCoreApplication::instance()->installEventFilter(this);
}

AnnotationCanvasShiftMonitor::~AnnotationCanvasShiftMonitor() { QCoreApplication::instance()->removeEventFilter(this); }

// A key event reaches the window system's window first, then the focus widget and its parents.
bool AnnotationCanvasShiftMonitor::isInWindow(QObject* watched) const
{
    if (!m_widget)
        return true;
    QWidget* window = m_widget->window();
    if (const auto* widget = qobject_cast<QWidget*>(watched))
        return widget->window() == window;
    return watched == window->windowHandle();
}

// Whether Shift's own press and release count Shift among their modifiers differs between platforms,
// so they are read by their direction.
bool AnnotationCanvasShiftMonitor::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::WindowActivate) {
        if (m_isShiftDown && m_widget && watched == m_widget->window())
            m_onShift(m_isShiftDown());
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !isInWindow(watched))
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    m_onShift(key.key() == Qt::Key_Shift ? type == QEvent::KeyPress : key.modifiers().testFlag(Qt::ShiftModifier));
    return false;
}

}
