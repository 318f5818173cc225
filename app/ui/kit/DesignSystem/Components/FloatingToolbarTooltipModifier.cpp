#include "app/ui/kit/DesignSystem/Components/FloatingToolbarTooltipModifier.h"

#include "app/ui/kit/DesignSystem/Components/FloatingBarTooltipBridge.h"

#include <QWidget>

namespace kestrovane {

FloatingToolbarTooltipModifier::FloatingToolbarTooltipModifier(QWidget& control, std::optional<std::string> title, MainExecutor& executor)
    : QObject(&control)
    , m_control(control)
    , m_title(std::move(title))
    , m_timing(control, m_title.has_value(), executor, [this](bool shows) { showsChanged(shows); })
{
}

FloatingToolbarTooltipModifier::~FloatingToolbarTooltipModifier()
{
    m_timing.hide();
}

void FloatingToolbarTooltipModifier::setTitle(std::optional<std::string> title)
{
    if (title == m_title)
        return;
    m_title = std::move(title);
    m_timing.setHasText(m_title.has_value());
    m_timing.restart();
}

void FloatingToolbarTooltipModifier::showsChanged(bool shows)
{
    // The bar that was told it shows is the one told it no longer does.
    if (shows)
        m_bar = FloatingBarTooltipBridgeModifier::forWidget(m_control);
    if (m_bar)
        m_bar->setShowing(*this, shows);
}

}
