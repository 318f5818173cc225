#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include "platform/text/TextTrimming.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

bool isAbsentOrNull(const nlohmann::json* value)
{
    return !value || value->is_null();
}

std::string trimmed(const std::string& text)
{
    return std::string(trimmedWhitespaceAndNewlines(text));
}

std::string lowercasedASCII(std::string text)
{
    for (auto& character : text) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return text;
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

std::size_t digitsFrom(std::string_view text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    return end - at;
}

// Plain decimal syntax only, so that the words for infinity and NaN and hexadecimal forms, which
// a general parser takes, never become numbers.
bool isPlainDecimal(std::string_view text)
{
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    const std::size_t whole = digitsFrom(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digitsFrom(text, at);
        at += fraction;
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
        const std::size_t exponent = digitsFrom(text, at);
        if (exponent == 0)
            return false;
        at += exponent;
    }
    return at == text.size();
}

std::optional<double> decimalNumber(std::string_view text)
{
    if (!isPlainDecimal(text))
        return std::nullopt;
    // from_chars takes no leading plus.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> numberValue(const nlohmann::json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number()) {
        const auto number = value->get<double>();
        return std::isfinite(number) ? std::optional(number) : std::nullopt;
    }
    if (value->is_string())
        return decimalNumber(trimmedWhitespaceAndNewlines(value->get_ref<const std::string&>()));
    return std::nullopt;
}

std::optional<bool> booleanValue(const nlohmann::json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number()) {
        const auto number = value->get<double>();
        if (number == 0)
            return false;
        if (number == 1)
            return true;
        return std::nullopt;
    }
    if (!value->is_string())
        return std::nullopt;
    const std::string word = lowercasedASCII(trimmed(value->get_ref<const std::string&>()));
    if (word == "true" || word == "on" || word == "yes" || word == "1")
        return true;
    if (word == "false" || word == "off" || word == "no" || word == "0")
        return false;
    return std::nullopt;
}

AutomationCommandError argumentError(std::string_view key, std::string_view sentence)
{
    return AutomationCommandError::editFailed("\"" + std::string(key) + "\"" + std::string(sentence));
}

}

const nlohmann::json* member(const nlohmann::json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const Log& logger()
{
    static const Log log("AutomationServer");
    return log;
}

std::optional<std::string> identifier(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    auto text = trimmed(value->get_ref<const std::string&>());
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

bool hasValue(const nlohmann::json& object, std::string_view key)
{
    return !isAbsentOrNull(member(object, key));
}

std::optional<bool> boolean(const nlohmann::json& object, std::string_view key)
{
    return booleanValue(member(object, key));
}

std::optional<double> number(const nlohmann::json& object, std::string_view key)
{
    return numberValue(member(object, key));
}

std::optional<Point> normalizedPoint(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_object())
        return std::nullopt;
    const auto x = number(*value, "x");
    const auto y = number(*value, "y");
    if (!x || !y)
        return std::nullopt;
    return Point { *x, *y };
}

namespace {

// The first of the two keys that reads as a number.
std::optional<double> firstNumber(const nlohmann::json& object, std::string_view key, std::string_view fallbackKey)
{
    auto value = number(object, key);
    return value ? value : number(object, fallbackKey);
}

}

std::optional<std::uint32_t> identifierNumber(const nlohmann::json& object, std::string_view key, std::uint32_t max)
{
    const auto value = number(object, key);
    // std::round takes halves away from zero, so only a whole value equals itself rounded.
    if (!value || *value < 0 || *value > max || *value != std::round(*value))
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<AutomationRectInfo> normalizedRect(const nlohmann::json& object, std::string_view key)
{
    const auto origin = normalizedPoint(object, key);
    if (!origin)
        return std::nullopt;
    const auto& value = *member(object, key);
    const auto width = firstNumber(value, "w", "width");
    const auto height = firstNumber(value, "h", "height");
    if (!width || !height)
        return std::nullopt;
    return AutomationRectInfo { origin->x, origin->y, *width, *height };
}

std::optional<Point> optionalNormalizedPointArgument(const nlohmann::json& object, std::string_view key)
{
    if (!hasValue(object, key))
        return std::nullopt;
    if (auto point = normalizedPoint(object, key))
        return point;
    throw argumentError(key, " must be an object with numeric x and y");
}

std::optional<std::string> unsupportedRecordStartDeviceTargetError(const nlohmann::json& object)
{
    const auto source = identifier(object, "source");
    if ((source && lowercasedASCII(*source) == "device") || hasValue(object, "deviceId"))
        return std::string(R"(record.start does not support Device recordings; "keystrokes" applies only to display, window, and area targets)");
    return std::nullopt;
}

std::optional<double> optionalNumberArgument(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (isAbsentOrNull(value))
        return std::nullopt;
    if (auto number = numberValue(value))
        return number;
    throw argumentError(key, " must be a number");
}

std::optional<bool> optionalBooleanArgument(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (isAbsentOrNull(value))
        return std::nullopt;
    if (auto flag = booleanValue(value))
        return flag;
    throw argumentError(key, " must be a boolean (true/false, on/off, yes/no, or 1/0)");
}

std::optional<std::string> optionalStringArgument(const nlohmann::json& object, std::string_view key, bool trimmingWhitespace,
    bool emptyMeansOmitted)
{
    const auto* value = member(object, key);
    if (isAbsentOrNull(value))
        return std::nullopt;
    if (!value->is_string())
        throw argumentError(key, " must be a string");
    auto text = trimmingWhitespace ? trimmed(value->get_ref<const std::string&>()) : value->get<std::string>();
    if (text.empty() && emptyMeansOmitted)
        return std::nullopt;
    return text;
}

std::optional<std::string> optionalIdentifierArgument(const nlohmann::json& object, std::string_view key, bool emptyMeansOmitted)
{
    return optionalStringArgument(object, key, true, emptyMeansOmitted);
}

std::optional<AutomationRectInfo> optionalNormalizedRectArgument(const nlohmann::json& object, std::string_view key)
{
    const auto* value = member(object, key);
    if (isAbsentOrNull(value))
        return std::nullopt;
    const auto refused = [&] { return argumentError(key, " must be an object with numeric x, y, w and h"); };
    if (!value->is_object())
        throw refused();
    // A spelled-out "width" or "height" must be a number even where the short key wins.
    const auto side = [&](std::string_view shortKey, std::string_view longKey) {
        const auto longValue = number(*value, longKey);
        if (hasValue(*value, longKey) && !longValue)
            throw refused();
        return hasValue(*value, shortKey) ? number(*value, shortKey) : longValue;
    };
    const auto x = number(*value, "x");
    const auto y = number(*value, "y");
    const auto width = side("w", "width");
    const auto height = side("h", "height");
    if (!x || !y || !width || !height)
        throw refused();
    return AutomationRectInfo { *x, *y, *width, *height };
}

namespace {

// Infinity and NaN spelled as text, in any letter case and with an optional sign: the number reader
// refuses them as no numbers at all, but an agent that sends one asked for a size that no window
// has, and is told so.
bool spellsNonFiniteNumber(const nlohmann::json* value)
{
    if (!value || !value->is_string())
        return false;
    auto word = lowercasedASCII(trimmed(value->get_ref<const std::string&>()));
    if (!word.empty() && (word.front() == '+' || word.front() == '-'))
        word.erase(0, 1);
    return word == "inf" || word == "infinity" || word == "nan";
}

}

AutomationTargetFilter recordingTargetFilter(const nlohmann::json& object)
{
    AutomationTargetFilter filter;
    filter.onScreenOnly = optionalBooleanArgument(object, "onScreenOnly").value_or(false);
    filter.app = optionalIdentifierArgument(object, "app", true);
    const auto minimumSizeRefusal = [] { return AutomationCommandError::editFailed("\"minSize\" must be a size in points, 0 or greater"); };
    if (spellsNonFiniteNumber(member(object, "minSize")))
        throw minimumSizeRefusal();
    if (const auto minimumSize = optionalNumberArgument(object, "minSize")) {
        if (!std::isfinite(*minimumSize) || *minimumSize < 0)
            throw minimumSizeRefusal();
        filter.minimumSize = *minimumSize;
    }
    return filter;
}

AutomationExportSettingsRequest exportSettingsRequest(const nlohmann::json& object)
{
    AutomationExportSettingsRequest request;
    request.mediaKind = optionalIdentifierArgument(object, "mediaKind", false);
    request.format = optionalIdentifierArgument(object, "format", false);
    request.resolution = optionalIdentifierArgument(object, "resolution", false);
    request.quality = optionalNumberArgument(object, "quality");
    request.gifQuality = optionalNumberArgument(object, "gifQuality");
    request.gifLoop = optionalIdentifierArgument(object, "gifLoop", false);
    request.scale = optionalIdentifierArgument(object, "scale", false);
    request.width = optionalNumberArgument(object, "width");
    return request;
}

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value)
{
    // An unsigned number counts as an integer too, so it is asked first.
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        return std::nullopt;
    // -2^63 converts exactly and 2^63 does not fit; every integral double between them converts exactly.
    constexpr double bound = 9'223'372'036'854'775'808.0;
    const auto number = value.get<double>();
    if (!std::isfinite(number) || number != std::floor(number) || number < -bound || number >= bound)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

}
