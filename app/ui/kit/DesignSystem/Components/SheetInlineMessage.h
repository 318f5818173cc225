#pragma once

#include "app/ui/kit/DesignSystem/Components/DSInlineMessage.h"

namespace kestrovane {

// A sheet's warning or status line: the inline message in the tone of its style, without a reference
// colour.
class SheetInlineMessage final : public DSInlineMessage {
public:
    enum class Style { neutral, info, warning, error };

    static DS::Tone tone(Style);

    SheetInlineMessage(const QString& message, const std::string& icon, Style, QWidget* parent = nullptr);

    Style style() const { return m_style; }

private:
    Style m_style;
};

}
