#include "platform/text/Localizer.h"

#include "platform/json/JsonParsing.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

constexpr std::uintmax_t maximumTableBytes = 1 << 20;

std::string_view currentLocaleName()
{
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return {};
}

}

Localizer::Localizer(Table translations)
    : m_translations(std::move(translations))
{
}

std::string Localizer::localizedString(std::string_view key) const
{
    return localizedString(key, key);
}

std::string Localizer::localizedString(std::string_view key, std::string_view defaultText) const
{
    if (auto found = m_translations.find(key); found != m_translations.end())
        return found->second;
    return std::string(defaultText);
}

std::optional<Localizer::Table> Localizer::loadTable(const std::filesystem::path& file)
{
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (error || size > maximumTableBytes || !std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    std::ifstream stream(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (!stream.good() && !stream.eof())
        return std::nullopt;
    try {
        auto value = parseJson(text);
        if (!value.is_object())
            return std::nullopt;
        Table table;
        for (const auto& [key, translation] : value.items()) {
            if (!translation.is_string())
                return std::nullopt;
            table.emplace(key, translation.get<std::string>());
        }
        return table;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<std::string> Localizer::tableNames(std::string_view localeName)
{
    std::string_view name = localeName.substr(0, localeName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return {};
    // A name that could climb out of the locale folder is no locale name.
    if (name.find_first_of("/\\") != std::string_view::npos || name.find("..") != std::string_view::npos)
        return {};
    std::vector<std::string> names { std::string(name) };
    if (auto underscore = name.find('_'); underscore != std::string_view::npos && underscore > 0)
        names.emplace_back(name.substr(0, underscore));
    return names;
}

Localizer Localizer::forLocale(std::string_view localeName)
{
    for (const auto& name : tableNames(localeName)) {
        if (auto table = loadTable(Paths::resourceDirectory() / "locale" / (name + ".json")))
            return Localizer(std::move(*table));
    }
    return Localizer();
}

const Localizer& Localizer::shared()
{
    static const Localizer instance = forLocale(currentLocaleName());
    return instance;
}

std::string fillPlaceholders(std::string_view format, std::initializer_list<std::string_view> values)
{
    std::string text;
    auto value = values.begin();
    for (;;) {
        const auto object = format.find("%@");
        const auto integer = format.find("%lld");
        const auto shortInteger = format.find("%d");
        const auto position = std::min({ object, integer, shortInteger });
        if (position == std::string_view::npos || value == values.end())
            break;
        text.append(format.substr(0, position));
        text.append(*value++);
        format.remove_prefix(position + (position == integer ? 4 : 2));
    }
    text.append(format);
    return text;
}

}
