#include "app/ui/editor/timeline/SplitModeCursorModifier.h"

#include "app/ui/editor/timeline/SplitModeCursor.h"

#include <QEvent>
#include <QWidget>

namespace kestrovane {

SplitModeCursorModifier::SplitModeCursorModifier(QWidget& target, CursorStack& stack)
    : QObject(&target)
    , m_target(&target)
    , m_stack(stack)
{
    target.setMouseTracking(true);
    target.installEventFilter(this);
}

SplitModeCursorModifier::~SplitModeCursorModifier() { pop(); }

void SplitModeCursorModifier::setEnabled(bool enabled)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    if (!m_target)
        return;
    if (enabled) {
        m_target->setCursor(SplitModeCursor::cursor());
    } else {
        m_target->unsetCursor();
        pop();
    }
}

void SplitModeCursorModifier::push()
{
    if (!m_token)
        m_token = m_stack.push(SplitModeCursor::cursor());
}

void SplitModeCursorModifier::pop()
{
    if (auto token = std::exchange(m_token, std::nullopt))
        m_stack.pop(*token);
}

bool SplitModeCursorModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target)
        return false;
    switch (event->type()) {
    case QEvent::Enter:
        if (m_isEnabled)
            push();
        else
            pop();
        break;
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::HoverLeave:
        pop();
        break;
    case QEvent::MouseMove:
        if (m_isEnabled)
            m_target->setCursor(SplitModeCursor::cursor());
        break;
    default:
        break;
    }
    return false;
}

}
