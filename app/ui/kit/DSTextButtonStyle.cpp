#include "app/ui/kit/DSTextButtonStyle.h"

#include "app/ui/kit/DSColors.h"

#include <QStyleOption>

namespace kestrovane {

DSTextButtonStyle::DSTextButtonStyle(Settings settings)
    : DSButtonStyle(settings)
{
}

DSButtonStyle::Look DSTextButtonStyle::look(const QStyleOption& option) const
{
    using DS::Colors::System;
    if (!(option.state & State_Enabled))
        return { QColor(255, 255, 255, 10), QColor(255, 255, 255, 18), DS::Colors::resolveForDarkAppearance(System::secondaryLabel) };
    const int fill = (option.state & State_Sunken) ? 41 : (option.state & State_MouseOver) ? 31 : 20;
    return { QColor(255, 255, 255, fill), QColor(255, 255, 255, 31), DS::Colors::resolveForDarkAppearance(System::label) };
}

}
