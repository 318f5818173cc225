#include "app/ui/kit/Utilities/PointerDragGesture.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kestrovane {

PointerDragGesture::PointerDragGesture(QWidget& target, Handlers handlers)
    : m_target(&target)
    , m_handlers(std::move(handlers))
{
    target.installEventFilter(this);
    // Bound to this object, so a gesture that goes first leaves no call behind.
    connect(&target, &QObject::destroyed, this, [this] { end(); });
}

PointerDragGesture::~PointerDragGesture()
{
    if (m_target)
        m_target->removeEventFilter(this);
    watchWindow(false);
}

void PointerDragGesture::end()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    watchWindow(false);
    if (m_target)
        m_target->setMouseTracking(m_hadMouseTracking);
    if (m_handlers.ended)
        m_handlers.ended();
}

// While a drag is live the window is watched too: a modal window that blocks it takes the pointer away.
void PointerDragGesture::watchWindow(bool watching)
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = nullptr;
    if (watching && m_target && m_target->window() != m_target) {
        m_window = m_target->window();
        m_window->installEventFilter(this);
    }
}

bool PointerDragGesture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target.data())
        return handleTargetEvent(event);
    if (watched == m_window.data()) {
        const auto type = event->type();
        if (type == QEvent::WindowBlocked || type == QEvent::Hide)
            end();
    }
    return false;
}

bool PointerDragGesture::handleTargetEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A press while a drag is live (its release went elsewhere) ends that drag first.
        end();
        m_isActive = true;
        m_globalStart = mouse->globalPosition();
        watchWindow(true);
        // Without tracking, Qt keeps moves without a button from the widget: a lost release goes unseen.
        m_hadMouseTracking = m_target->hasMouseTracking();
        m_target->setMouseTracking(true);
        if (m_handlers.changed)
            m_handlers.changed(mouse->position(), {});
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_isActive)
            return false;
        // The release never came: the button is up.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            end();
            return true;
        }
        if (m_handlers.changed)
            m_handlers.changed(mouse->position(), mouse->globalPosition() - m_globalStart);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_isActive || mouse->button() != Qt::LeftButton)
            return false;
        m_isEndingByRelease = true;
        end();
        m_isEndingByRelease = false;
        return true;
    }
    case QEvent::UngrabMouse:
    case QEvent::Hide:
        end();
        return false;
    default:
        return false;
    }
}

}
