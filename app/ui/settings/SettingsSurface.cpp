#include "app/ui/settings/SettingsSurface.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <algorithm>

namespace kestrovane::SettingsSurface {

namespace Colors = DS::Colors;

QColor base()
{
    return Colors::toQColor(Colors::resolveForDarkAppearance(Colors::System::windowBackground));
}

QColor sidebar()
{
    return Colors::toQColor(Colors::mix(Colors::resolveForDarkAppearance(Colors::System::windowBackground), Colors::black(), 0.16));
}

QColor sidebarDivider()
{
    return Colors::resolved(Colors::System::label, 0.09);
}

QColor tabFill(bool isSelected, bool isHovering)
{
    if (isSelected)
        return Colors::resolved(Colors::System::label, 0.18);
    if (isHovering)
        return Colors::resolved(Colors::System::label, 0.06);
    return Qt::transparent;
}

QColor tabText(bool isSelected)
{
    return Colors::resolved(isSelected ? Colors::System::label : Colors::System::secondaryLabel);
}

QSize clampedSettingsContentSize(QSize fitting)
{
    return { std::clamp(fitting.width(), minimumContentSize.width(), maximumShownContentSize.width()),
        std::clamp(fitting.height(), minimumContentSize.height(), maximumShownContentSize.height()) };
}

}
