#include "app/ui/kit/DesignSystem/Components/SheetInlineMessage.h"

namespace kestrovane {

DS::Tone SheetInlineMessage::tone(Style style)
{
    switch (style) {
    case Style::neutral:
        return DS::Tone::neutral;
    case Style::info:
        return DS::Tone::info;
    case Style::warning:
        return DS::Tone::warning;
    case Style::error:
        return DS::Tone::danger;
    }
    return DS::Tone::neutral;
}

SheetInlineMessage::SheetInlineMessage(const QString& message, const std::string& icon, Style style, QWidget* parent)
    : DSInlineMessage(message, icon, tone(style), std::nullopt, parent)
    , m_style(style)
{
}

}
