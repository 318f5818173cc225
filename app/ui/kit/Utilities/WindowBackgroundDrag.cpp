#include "app/ui/kit/Utilities/WindowBackgroundDrag.h"

#include <QMouseEvent>
#include <QWidget>

namespace kestrovane {

namespace {

constexpr const char* backgroundDragName = "kestrovaneBackgroundDrag";

WindowBackgroundDrag* backgroundDrag(const QWidget& window)
{
    return window.findChild<WindowBackgroundDrag*>(backgroundDragName, Qt::FindDirectChildrenOnly);
}

}

WindowBackgroundDrag::WindowBackgroundDrag(QWidget& window)
    : QObject(&window)
    , m_window(window)
{
    setObjectName(backgroundDragName);
    window.installEventFilter(this);
}

void WindowBackgroundDrag::setEnabled(QWidget& window, bool enabled)
{
    auto* drag = backgroundDrag(window);
    if (enabled && !drag)
        new WindowBackgroundDrag(window);
    else if (!enabled)
        delete drag;
}

bool WindowBackgroundDrag::isEnabled(const QWidget& window)
{
    return backgroundDrag(window) != nullptr;
}

bool WindowBackgroundDrag::eventFilter(QObject* watched, QEvent* event)
{
    // Presses a child took never reach the window; those that do were left to the background.
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return m_drag.press(m_window, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return m_drag.move(*static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return m_drag.release(*static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

}
