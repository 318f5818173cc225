#include "app/ui/kit/Utilities/WindowDragGesture.h"

#include <QMouseEvent>
#include <QWindow>

namespace kestrovane {

bool WindowDragGesture::press(QWidget& widget, const QMouseEvent& event)
{
    m_window = nullptr;
    m_pressGlobal.reset();
    if (event.button() != Qt::LeftButton)
        return false;
    QWidget* window = widget.window();
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove())
        return true;
    m_window = window;
    m_pressGlobal = event.globalPosition().toPoint();
    m_windowOrigin = window->pos();
    return true;
}

bool WindowDragGesture::move(const QMouseEvent& event)
{
    if (!isFollowingMouse() || !(event.buttons() & Qt::LeftButton))
        return false;
    m_window->move(m_windowOrigin + (event.globalPosition().toPoint() - *m_pressGlobal));
    return true;
}

bool WindowDragGesture::release(const QMouseEvent& event)
{
    if (!isFollowingMouse() || event.button() != Qt::LeftButton)
        return false;
    m_window = nullptr;
    m_pressGlobal.reset();
    return true;
}

}
