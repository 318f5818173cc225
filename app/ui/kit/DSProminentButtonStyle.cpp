#include "app/ui/kit/DSProminentButtonStyle.h"

#include "app/ui/kit/DSColors.h"

#include <QStyleOption>

namespace kestrovane {

DSProminentButtonStyle::DSProminentButtonStyle(int minHeight, qreal cornerRadius)
    : DSButtonStyle(Settings { .cornerRadius = cornerRadius, .padding = Settings {}.padding, .minHeight = minHeight })
{
}

DSButtonStyle::Look DSProminentButtonStyle::look(const QStyleOption& option) const
{
    const QColor accent = DS::Colors::accent();
    const QColor white = DS::Colors::resolveForDarkAppearance(DS::Colors::System::white);
    if (!(option.state & State_Enabled)) {
        QColor dimmed = accent;
        dimmed.setAlphaF(0.4f);
        return { dimmed, Qt::transparent, DS::Colors::mix(white, Qt::transparent, 0.4) };
    }
    if (option.state & State_Sunken)
        return { DS::Colors::mix(accent, Qt::black, 0.15), Qt::transparent, white };
    if (option.state & State_MouseOver)
        return { DS::Colors::mix(accent, white, 0.08), Qt::transparent, white };
    return { accent, Qt::transparent, white };
}

}
