#include "platform/text/Localizer.h"

namespace kestrovane {

Localizer::Localizer(Table translations)
    : m_translations(std::move(translations))
{
}

std::string Localizer::localizedString(std::string_view key) const
{
    if (auto found = m_translations.find(key); found != m_translations.end())
        return found->second;
    return std::string(key);
}

const Localizer& Localizer::shared()
{
    // English is the development language and the only one shipped so far; a translation adds its
    // table here without touching any caller.
    static const Localizer instance;
    return instance;
}

std::string fillPlaceholders(std::string_view format, std::initializer_list<std::string_view> values)
{
    std::string text;
    auto value = values.begin();
    for (;;) {
        auto position = format.find("%@");
        if (position == std::string_view::npos || value == values.end())
            break;
        text.append(format.substr(0, position));
        text.append(*value++);
        format.remove_prefix(position + 2);
    }
    text.append(format);
    return text;
}

}
