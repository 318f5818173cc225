#pragma once

#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "platform/exec/MainExecutor.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

class QWidget;

namespace kestrovane {


// The floating-bar tooltip of one control: once the pointer has rested on the enabled, unsuppressed
// control for 0.32 s, its title is shown through the bar's bridge modifier. Leaving, disabling,
// suppressing, hiding or destroying the control hides it at once; enabling again or lifting the
// suppression brings nothing back until the pointer enters again (or the control is shown again).
// Every hover start waits afresh. It belongs to its control.
class FloatingToolbarTooltipModifier final : public QObject {
public:
    static constexpr double delay = 0.32;

    // No title means no tooltip. The delay runs on the executor.
    FloatingToolbarTooltipModifier(QWidget& control, std::optional<std::string> title, MainExecutor&);
    ~FloatingToolbarTooltipModifier() override;

    QWidget& control() const { return m_control; }
    const std::optional<std::string>& title() const { return m_title; }
    bool showsTooltip() const { return m_showsTooltip; }
    bool isWaiting() const { return m_waiting; }

    // The control's own hover flag, as it changes.
    void setHovering(bool);
    void setSuppressed(bool);

    bool eventFilter(QObject*, QEvent*) override;

private:
    void updateHover(bool hovering);
    void hide();
    void setShowsTooltip(bool);

    QWidget& m_control;
    std::optional<std::string> m_title;
    MainExecutor& m_executor;
    bool m_hovering = false;
    bool m_suppressed = false;
    bool m_showsTooltip = false;
    bool m_waiting = false;
    MainExecutor::Scheduled m_task;
    QPointer<FloatingBarTooltipBridgeModifier> m_bar;
};

}
