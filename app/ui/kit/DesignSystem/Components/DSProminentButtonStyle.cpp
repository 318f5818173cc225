#include "app/ui/kit/DesignSystem/Components/DSProminentButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTone.h"

#include <algorithm>

namespace kestrovane {

QColor DSProminentButtonStyle::labelColor()
{
    return DS::Colors::toQColor(DS::Colors::toolbarPrimaryButtonLabel());
}

DSButtonLook DSProminentButtonStyle::look(bool pressed) const
{
    using DS::Colors::System;
    const auto system = [](System role, double opacity) { return DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(role), opacity); };
    return { .cornerRadius = cornerRadius,
        .fills = { { DS::Glass::ultraThinMaterial }, { DS::fill(DS::Tone::neutral) },
            { DS::Colors::withOpacity(DS::Colors::toolbarPrimaryButtonFill(), pressed ? 0.68 : 0.78) },
            { system(System::label, pressed ? 0.08 : 0.18), std::pair(QPointF(0, 0), QPointF(1, 1)) } },
        .border = system(System::separator, 0.45),
        .shadow = DSShadow { DS::Colors::black(pressed ? 0.08 : 0.12), 16, { 0, 7 } },
        .scale = pressed ? pressedScale : 1 };
}

QSizeF DSProminentButtonStyle::bodySize(QSizeF labelSize) const
{
    const QSizeF padded = labelSize.grownBy(padding);
    return { padded.width(), std::max(padded.height(), minHeight) };
}

}
