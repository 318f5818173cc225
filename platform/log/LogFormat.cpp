#include "platform/log/LogFormat.h"

#include <optional>

namespace kestrovane {

namespace {

struct Placeholder {
    std::size_t length = 0;
    bool isPrivate = false;
};

bool isAnyOf(char character, std::string_view set)
{
    return set.find(character) != std::string_view::npos;
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool attributesSayPrivate(std::string_view attributes)
{
    while (!attributes.empty()) {
        const auto comma = attributes.find(',');
        if (attributes.substr(0, comma) == "private")
            return true;
        if (comma == std::string_view::npos)
            break;
        attributes.remove_prefix(comma + 1);
    }
    return false;
}

// Reads "%[{attributes}][flags][width][.precision][length]conversion" at the start of text.
std::optional<Placeholder> placeholderAt(std::string_view text)
{
    std::size_t at = 1;
    Placeholder placeholder;
    if (at < text.size() && text[at] == '{') {
        const auto close = text.find('}', at);
        if (close == std::string_view::npos)
            return std::nullopt;
        placeholder.isPrivate = attributesSayPrivate(text.substr(at + 1, close - at - 1));
        at = close + 1;
    }
    while (at < text.size() && isAnyOf(text[at], "-+ #0"))
        ++at;
    const auto skipCount = [&] {
        if (at < text.size() && text[at] == '*')
            ++at;
        else
            while (at < text.size() && isDigit(text[at]))
                ++at;
    };
    skipCount();
    if (at < text.size() && text[at] == '.') {
        ++at;
        skipCount();
    }
    for (const std::string_view length : { "hh", "ll", "h", "l", "j", "z", "t", "L", "q" })
        if (text.substr(at, length.size()) == length) {
            at += length.size();
            break;
        }
    if (at >= text.size() || !isAnyOf(text[at], "diouxXeEfFgGaAcsp@"))
        return std::nullopt;
    placeholder.length = at + 1;
    return placeholder;
}

}

FilledLogFormat fillLogFormat(std::string_view format, std::span<LogField> fields)
{
    FilledLogFormat filled;
    filled.text.reserve(format.size());
    std::size_t at = 0;
    while (at < format.size()) {
        const auto percent = format.find('%', at);
        filled.text.append(format.substr(at, percent - at));
        if (percent == std::string_view::npos)
            break;
        const auto rest = format.substr(percent);
        if (rest.starts_with("%%")) {
            filled.text += '%';
            at = percent + 2;
            continue;
        }
        const auto placeholder = placeholderAt(rest);
        if (!placeholder || filled.filledFieldCount == fields.size()) {
            const auto kept = placeholder ? placeholder->length : 1;
            filled.text.append(rest.substr(0, kept));
            at = percent + kept;
            continue;
        }
        auto& field = fields[filled.filledFieldCount++];
        field.isPrivate = field.isPrivate || placeholder->isPrivate;
        filled.text += field.isPrivate ? redactedLogValue : std::string_view(field.value);
        at = percent + placeholder->length;
    }
    return filled;
}

}
