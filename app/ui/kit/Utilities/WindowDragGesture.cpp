#include "app/ui/kit/Utilities/WindowDragGesture.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace kestrovane {

namespace {

constexpr const char* gestureName = "kestrovaneWindowDragGesture";

WindowDragGesture* gesture(const QWidget& widget)
{
    return widget.findChild<WindowDragGesture*>(gestureName, Qt::FindDirectChildrenOnly);
}

}

WindowDragGesture::WindowDragGesture(QWidget& widget)
    : QObject(&widget)
    , m_widget(widget)
{
    setObjectName(gestureName);
    widget.installEventFilter(this);
}

void WindowDragGesture::attach(QWidget& widget)
{
    if (!gesture(widget))
        new WindowDragGesture(widget);
}

void WindowDragGesture::detach(QWidget& widget)
{
    delete gesture(widget);
}

bool WindowDragGesture::isAttached(const QWidget& widget)
{
    return gesture(widget) != nullptr;
}

bool WindowDragGesture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_widget)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto& press = *static_cast<QMouseEvent*>(event);
        m_window = nullptr;
        m_pressGlobal.reset();
        if (press.button() != Qt::LeftButton)
            return false;
        QWidget* window = m_widget.window();
        if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove())
            return true;
        m_window = window;
        m_pressGlobal = press.globalPosition().toPoint();
        m_windowOrigin = window->pos();
        return true;
    }
    case QEvent::MouseMove: {
        const auto& move = *static_cast<QMouseEvent*>(event);
        if (!isFollowingMouse() || !(move.buttons() & Qt::LeftButton))
            return false;
        m_window->move(m_windowOrigin + (move.globalPosition().toPoint() - *m_pressGlobal));
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!isFollowingMouse() || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        m_window = nullptr;
        m_pressGlobal.reset();
        return true;
    default:
        return false;
    }
}

}
