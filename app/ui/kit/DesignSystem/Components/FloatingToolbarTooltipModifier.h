#pragma once

#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"
#include "app/ui/kit/DesignSystem/Components/HoverTooltipTiming.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>

class QWidget;

namespace kestrovane {

// The floating-bar tooltip of one control: once the pointer has rested on the enabled, unsuppressed
// control for 0.32 s, its title is shown through the bar's bridge modifier, and hidden again as
// HoverTooltipTiming decides. It belongs to its control.
class FloatingToolbarTooltipModifier final : public QObject {
public:
    static constexpr double delay = HoverTooltipTiming::delay;

    // No title means no tooltip. The delay runs on the executor.
    FloatingToolbarTooltipModifier(QWidget& control, std::optional<std::string> title, MainExecutor&);
    ~FloatingToolbarTooltipModifier() override;

    QWidget& control() const { return m_control; }
    const std::optional<std::string>& title() const { return m_title; }
    bool showsTooltip() const { return m_timing.showsTooltip(); }
    bool isWaiting() const { return m_timing.isWaiting(); }

    // A new title; a tooltip on screen goes, and the pointer resting on the control shows the new one
    // after the delay.
    void setTitle(std::optional<std::string>);
    // The control's own hover flag, as it changes.
    void setHovering(bool hovering) { m_timing.setHovering(hovering); }
    void setSuppressed(bool suppressed) { m_timing.setSuppressed(suppressed); }

private:
    void showsChanged(bool shows);

    QWidget& m_control;
    std::optional<std::string> m_title;
    QPointer<FloatingBarTooltipBridgeModifier> m_bar;
    HoverTooltipTiming m_timing;
};

}
