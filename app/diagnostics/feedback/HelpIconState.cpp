#include "app/diagnostics/feedback/HelpIconState.h"

namespace kestrovane {

HelpIconState::HelpIconState(MainExecutor& executor)
    : m_executor(executor)
{
}

HelpIconState::~HelpIconState()
{
    // A cancelled task never runs, so the pending show cannot reach a state that is gone.
    m_pendingShow.cancel();
}

void HelpIconState::handle(Event event)
{
    switch (event) {
    case Event::click:
        cancelPendingShow();
        present(true);
        return;
    case Event::focusGained:
        m_isFocused = true;
        cancelPendingShow();
        present(true);
        return;
    case Event::focusLost:
        m_isFocused = false;
        present(m_isHovering);
        return;
    case Event::pointerEntered:
        m_isHovering = true;
        cancelPendingShow();
        m_hasPendingShow = true;
        m_pendingShow = m_executor.postAfter(showDelay, [this] {
            m_hasPendingShow = false;
            present(true);
        });
        return;
    case Event::pointerLeft:
        m_isHovering = false;
        cancelPendingShow();
        present(m_isFocused);
        return;
    case Event::disappeared:
        cancelPendingShow();
        return;
    }
}

void HelpIconState::dismissed()
{
    present(false);
}

void HelpIconState::cancelPendingShow()
{
    m_pendingShow.cancel();
    m_hasPendingShow = false;
}

void HelpIconState::present(bool presenting)
{
    if (m_isPresentingHelp == presenting)
        return;
    m_isPresentingHelp = presenting;
    if (onPresentationChange)
        onPresentationChange();
}

}
