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

}
