#pragma once

#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class FloatingBarTooltipWindow;

// The windows that keep a floating bar company; for now its tooltip window, placed above the bar's pill.
class FloatingBarChromeController final {
public:
    // The bar's window and the pill inside it whose top edge the tooltips stand on (the window's own
    // top without one). Either may go before the controller.
    explicit FloatingBarChromeController(QWidget& barWindow, QWidget* pill = nullptr);
    ~FloatingBarChromeController();
    FloatingBarChromeController(const FloatingBarChromeController&) = delete;
    FloatingBarChromeController& operator=(const FloatingBarChromeController&) = delete;

    // With a title and the control's centre x in the bar window's coordinates, while the bar window is
    // there: the tooltip stands above the pill at that x. Anything else hides it.
    void updateTooltip(const std::optional<std::string>& title, std::optional<double> controlMidXInWindow);

    FloatingBarTooltipWindow* tooltipWindow() const;

    // A bridge handler that passes its calls on to the controller while it lives and drops them after.
    static FloatingBarTooltipBridge::Handler tooltipHandler(std::weak_ptr<FloatingBarChromeController>);

private:
    QPointer<QWidget> m_barWindow;
    QPointer<QWidget> m_pill;
    QPointer<FloatingBarTooltipWindow> m_tooltip;
};

}
