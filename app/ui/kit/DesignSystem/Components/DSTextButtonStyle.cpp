#include "app/ui/kit/DesignSystem/Components/DSTextButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTone.h"

#include <algorithm>

namespace kestrovane {

DSButtonLook DSTextButtonStyle::look(bool pressed) const
{
    using DS::Colors::System;
    const auto system = [](System role, double opacity) { return DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(role), opacity); };
    return { .cornerRadius = cornerRadius,
        .fills = { { DS::Glass::ultraThinMaterial }, { DS::fill(DS::Tone::neutral) },
            { system(System::label, pressed ? 0.05 : 0.07), std::pair(QPointF(0, 0), QPointF(0, 1)) } },
        .border = system(System::separator, pressed ? 0.45 : 0.35),
        .shadow = DSShadow { DS::Colors::black(pressed ? 0.06 : 0.1), 10, { 0, 4 } },
        .scale = pressed ? pressedScale : 1 };
}

QSizeF DSTextButtonStyle::bodySize(QSizeF labelSize) const
{
    const QSizeF padded = labelSize.grownBy(padding);
    return { padded.width(), std::max(padded.height(), minHeight) };
}

}
