#pragma once

#include "platform/exec/MainExecutor.h"

#include <functional>

namespace kestrovane {

// When the app-details help shows: at once on a click, Space or Return, or keyboard focus; after the
// pointer has rested on the icon for 0.32 seconds; hidden again when the pointer leaves an icon without
// focus, or focus leaves an icon the pointer is not on. A click never hides it. At most one delayed show
// is pending: every later event of the table cancels it. Main thread only.
class HelpIconState {
public:
    enum class Event { click, focusGained, focusLost, pointerEntered, pointerLeft, disappeared };
    static constexpr double showDelay = 0.32;

    explicit HelpIconState(MainExecutor&);
    ~HelpIconState();
    HelpIconState(const HelpIconState&) = delete;
    HelpIconState& operator=(const HelpIconState&) = delete;

    void handle(Event);
    // The popover went away by itself (a press elsewhere, Escape).
    void dismissed();

    bool isPresentingHelp() const { return m_isPresentingHelp; }
    bool isHovering() const { return m_isHovering; }
    bool isFocused() const { return m_isFocused; }
    bool hasPendingShow() const { return m_hasPendingShow; }

    // Called after every change of whether the help shows.
    std::function<void()> onPresentationChange;

private:
    void cancelPendingShow();
    void present(bool);

    MainExecutor& m_executor;
    MainExecutor::Scheduled m_pendingShow;
    bool m_hasPendingShow = false;
    bool m_isPresentingHelp = false;
    bool m_isHovering = false;
    bool m_isFocused = false;
};

}
