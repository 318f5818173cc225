#include "app/ui/kit/Utilities/WindowAccessor.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace kestrovane {

WindowAccessor::WindowAccessor(OnWindowResolved onWindowResolved, QWidget* parent)
    : QWidget(parent)
    , m_onWindowResolved(std::move(onWindowResolved))
{
    setObjectName("windowAccessor");
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    scheduleResolution();
}

bool WindowAccessor::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        scheduleResolution();
    return QWidget::event(event);
}

void WindowAccessor::scheduleResolution()
{
    if (m_didResolve)
        return;
    QTimer::singleShot(0, this, [this] { resolve(); });
}

void WindowAccessor::resolve()
{
    QWidget* window = this->window();
    // A widget without a parent is a window of its own, but not one this view was put in; nor is a
    // root view that no window holds yet.
    if (m_didResolve || window == this || !window->windowHandle())
        return;
    m_didResolve = true;
    if (m_onWindowResolved)
        m_onWindowResolved(*window);
}

}
