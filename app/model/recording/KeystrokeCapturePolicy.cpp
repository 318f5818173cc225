#include "app/model/recording/KeystrokeCapturePolicy.h"

#include "app/model/recording/HotkeyBinding.h"
#include "platform/text/GraphemeCount.h"
#include "platform/text/UnicodeCaseMapping.h"
#include "platform/text/UnicodeScalarProperties.h"

#include <array>

namespace kestrovane::KeystrokeCapturePolicy {

namespace {

// F1 to F20, in order.
constexpr std::array<std::uint32_t, 20> functionKeyCodes = { 122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90 };
constexpr std::array<std::uint32_t, 10> navigationKeyCodes = { 123, 124, 126, 125, 53, 115, 119, 116, 121, 117 };

// Where the platform reports function and navigation keys as layout text.
constexpr char32_t functionKeyRangeFirst = U'\uF700';
constexpr char32_t functionKeyRangeLast = U'\uF8FF';

bool isLineBreak(char32_t scalar)
{
    return (scalar >= U'\n' && scalar <= U'\r') || scalar == U'\u0085';
}

// A single visible character that can stand on a key cap.
bool isPrintableLayoutCharacter(std::string_view text)
{
    if (graphemeCount(text) != 1)
        return false;
    auto scalar = firstUnicodeScalar(text);
    return scalar && !isControlOrFormatScalar(*scalar) && !(*scalar >= functionKeyRangeFirst && *scalar <= functionKeyRangeLast)
        && !isSeparatorScalar(*scalar) && !isLineBreak(*scalar);
}

}

const std::set<std::uint32_t>& specialKeyCodes()
{
    static const std::set<std::uint32_t> codes = [] {
        std::set<std::uint32_t> made(navigationKeyCodes.begin(), navigationKeyCodes.end());
        made.insert(functionKeyCodes.begin(), functionKeyCodes.end());
        return made;
    }();
    return codes;
}

const std::map<std::uint32_t, std::string>& specialKeyLabels()
{
    static const std::map<std::uint32_t, std::string> labels = [] {
        std::map<std::uint32_t, std::string> made = {
            { 49, "Space" },
            { 36, "\u21A9" },
            { 76, "\u21A9" },
            { 51, "\u232B" },
            { 117, "\u2326" },
            { 53, "\u238B" },
            { 48, "\u21E5" },
            { 123, "\u2190" },
            { 124, "\u2192" },
            { 126, "\u2191" },
            { 125, "\u2193" },
            { 115, "\u2196" },
            { 119, "\u2198" },
            { 116, "\u21DE" },
            { 121, "\u21DF" },
        };
        for (std::size_t index = 0; index < functionKeyCodes.size(); ++index)
            made.emplace(functionKeyCodes[index], "F" + std::to_string(index + 1));
        return made;
    }();
    return labels;
}

std::optional<std::string> keyLabel(std::uint32_t keyCode, std::optional<std::string_view> baseLayoutCharacters)
{
    const auto& labels = specialKeyLabels();
    if (auto found = labels.find(keyCode); found != labels.end())
        return found->second;
    if (baseLayoutCharacters && isPrintableLayoutCharacter(*baseLayoutCharacters))
        return uppercasedLocaleIndependent(*baseLayoutCharacters);
    auto name = HotkeyBinding::keyName(keyCode);
    if (name == "?")
        return std::nullopt;
    return std::string(name);
}

}
