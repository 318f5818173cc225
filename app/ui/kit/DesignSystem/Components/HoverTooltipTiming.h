#pragma once

#include "platform/exec/MainExecutor.h"

#include <QObject>

#include <functional>

class QWidget;

namespace kestrovane {

// When the hover tooltip of a control shows: once the pointer has rested on the enabled, unsuppressed,
// visible control for 0.32 s, and only when there is a text. Leaving, disabling, suppressing or hiding
// the control hides it at once; enabling again or lifting the suppression brings nothing back until
// the pointer enters again (or the control is shown again). Every hover start waits afresh. The owner
// learns each change through onShowsChange and calls hide() before it goes, as the timing never calls
// back from its own destruction. The delay runs on the executor.
class HoverTooltipTiming final : public QObject {
public:
    static constexpr double delay = 0.32;

    HoverTooltipTiming(QWidget& control, bool hasText, MainExecutor&, std::function<void(bool shows)> onShowsChange);
    ~HoverTooltipTiming() override;

    bool showsTooltip() const { return m_showsTooltip; }
    bool isWaiting() const { return m_waiting; }
    bool isHovering() const { return m_hovering; }
    bool isSuppressed() const { return m_suppressed; }

    // The control's own hover flag, as it changes.
    void setHovering(bool);
    void setSuppressed(bool);
    // Without a text the tooltip hides and never shows.
    void setHasText(bool);
    // Cancels the pending show and hides.
    void hide();
    // Hides, then, while the pointer still rests on the control, waits afresh (for a new text).
    void restart();

    bool eventFilter(QObject*, QEvent*) override;

private:
    void updateHover(bool hovering);
    void setShowsTooltip(bool);

    QWidget& m_control;
    bool m_hasText;
    MainExecutor& m_executor;
    std::function<void(bool)> m_onShowsChange;
    bool m_hovering = false;
    bool m_suppressed = false;
    bool m_showsTooltip = false;
    bool m_waiting = false;
    MainExecutor::Scheduled m_task;
};

}
