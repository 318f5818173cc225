#include "app/ui/kit/DesignSystem/Components/DSTextButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSTone.h"

#include <QStyleOption>

namespace kestrovane {

namespace {

// The thin material under the plate, as a tint: nothing behind the window is blurred.
const QColor material(255, 255, 255, 14);

}

DSTextButtonStyle::DSTextButtonStyle(Settings settings)
    : DSButtonStyle(settings)
{
}

DSButtonStyle::Look DSTextButtonStyle::look(const QStyleOption& option) const
{
    using DS::Colors::System;
    const bool pressed = option.state & State_Sunken;
    return { .fills = { material, DS::Colors::toQColor(DS::fill(DS::Tone::neutral)) },
        .sheen = DS::Colors::resolved(System::label, pressed ? 0.05 : 0.07),
        .stroke = DS::Colors::resolved(System::separator, pressed ? 0.45 : 0.35),
        .text = DS::Colors::resolved(System::label) };
}

}
