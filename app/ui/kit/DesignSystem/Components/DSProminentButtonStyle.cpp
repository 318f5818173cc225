#include "app/ui/kit/DesignSystem/Components/DSProminentButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QStyleOption>

namespace kestrovane {

DSProminentButtonStyle::DSProminentButtonStyle(int minHeight, qreal cornerRadius)
    : DSButtonStyle(Settings { .cornerRadius = cornerRadius, .padding = Settings {}.padding, .minHeight = minHeight })
{
}

DSButtonStyle::Look DSProminentButtonStyle::look(const QStyleOption& option) const
{
    const QColor accent = DS::Colors::toQColor(DS::Colors::accent());
    const QColor white = DS::Colors::resolved(DS::Colors::System::white);
    if (option.state & State_Sunken)
        return { .fills = { DS::Colors::mix(accent, Qt::black, 0.15) }, .text = white };
    if (option.state & State_MouseOver)
        return { .fills = { DS::Colors::mix(accent, white, 0.08) }, .text = white };
    return { .fills = { accent }, .text = white };
}

}
