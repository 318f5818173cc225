#include "app/ui/kit/DesignSystem/Components/DSIconButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

namespace kestrovane {

DSButtonLook DSIconButtonStyle::look(bool pressed) const
{
    using DS::Colors::System;
    DSButtonLook look { .cornerRadius = cornerRadius, .scale = pressed ? pressedScale : 1 };
    const auto system = [](System role, double opacity) { return DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(role), opacity); };
    if (isActive && tone == DS::Tone::neutral) {
        look.fills = { { system(System::label, 0.18) } };
        look.border = system(System::label, 0.36);
    } else if (isActive) {
        look.fills = { { DS::fill(tone) } };
        look.border = DS::stroke(tone);
    } else {
        const auto tinted = DS::Colors::mix(DS::Colors::neutralWash(), DS::Colors::accent(), 0.012);
        look.fills = { { pressed ? DS::Colors::withOpacity(tinted, 0.24) : DS::Colors::clear } };
        look.border = system(System::separator, pressed ? 0.42 : 0);
    }
    return look;
}

QSizeF DSIconButtonStyle::bodySize(QSizeF) const
{
    return { size, size };
}

}
