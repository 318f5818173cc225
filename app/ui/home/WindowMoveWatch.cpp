#include "app/ui/home/WindowMoveWatch.h"

#include <QEvent>
#include <QWidget>

namespace kestrovane {

WindowMoveWatch::WindowMoveWatch(QWidget& window, std::function<void()> moved)
    : QObject(&window)
    , m_moved(std::move(moved))
{
    window.installEventFilter(this);
}

bool WindowMoveWatch::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Move && m_moved)
        m_moved();
    return false;
}

}
