#include "app/ui/kit/DesignSystem/Components/DSIconButtonStyle.h"

#include "app/ui/kit/DesignSystem/DSColors.h"

#include <QStyleOption>

namespace kestrovane {

DSIconButtonStyle::DSIconButtonStyle(qreal cornerRadius, int size, bool isActive, DS::Tone tone)
    : DSButtonStyle(Settings { .cornerRadius = cornerRadius, .padding = {}, .minHeight = size })
    , m_size(size)
    , m_isActive(isActive)
    , m_tone(tone)
{
}

void DSIconButtonStyle::setActive(bool isActive)
{
    m_isActive = isActive;
}

QSize DSIconButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents, const QWidget* widget) const
{
    if (type != CT_PushButton)
        return DSButtonStyle::sizeFromContents(type, option, contents, widget);
    return { m_size, m_size };
}

DSButtonStyle::Look DSIconButtonStyle::look(const QStyleOption& option) const
{
    using DS::Colors::System;
    if (m_isActive && m_tone == DS::Tone::neutral)
        return { .fills = { DS::Colors::resolved(System::label, 0.18) }, .stroke = DS::Colors::resolved(System::label, 0.36) };
    if (m_isActive)
        return { .fills = { DS::Colors::toQColor(DS::fill(m_tone)) }, .stroke = DS::Colors::toQColor(DS::stroke(m_tone)) };
    if (option.state & State_Sunken) {
        const auto tinted = DS::Colors::mix(DS::Colors::neutralWash(), DS::Colors::accent(), 0.012);
        return { .fills = { DS::Colors::toQColor(DS::Colors::withOpacity(tinted, 0.24)) }, .stroke = DS::Colors::resolved(System::separator, 0.42) };
    }
    return {};
}

}
