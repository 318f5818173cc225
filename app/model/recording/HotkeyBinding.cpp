#include "app/model/recording/HotkeyBinding.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <array>
#include <utility>

namespace kestrovane {

namespace {

using KeyName = std::pair<std::uint32_t, std::string_view>;

constexpr auto sortedByCode(std::array<KeyName, 57> names)
{
    std::sort(names.begin(), names.end(), [](const KeyName& left, const KeyName& right) { return left.first < right.first; });
    return names;
}

constexpr auto keyNames = sortedByCode({ {
    { 0, "A" }, { 11, "B" }, { 8, "C" }, { 2, "D" }, { 14, "E" }, { 3, "F" }, { 5, "G" }, { 4, "H" },
    { 34, "I" }, { 38, "J" }, { 40, "K" }, { 37, "L" }, { 46, "M" }, { 45, "N" }, { 31, "O" }, { 35, "P" },
    { 12, "Q" }, { 15, "R" }, { 1, "S" }, { 17, "T" }, { 32, "U" }, { 9, "V" }, { 13, "W" }, { 7, "X" },
    { 16, "Y" }, { 6, "Z" }, { 29, "0" }, { 18, "1" }, { 19, "2" }, { 20, "3" }, { 21, "4" }, { 23, "5" },
    { 22, "6" }, { 26, "7" }, { 28, "8" }, { 25, "9" },
    { 122, "F1" }, { 120, "F2" }, { 99, "F3" }, { 118, "F4" }, { 96, "F5" }, { 97, "F6" }, { 98, "F7" }, { 100, "F8" },
    { 101, "F9" }, { 109, "F10" }, { 103, "F11" }, { 111, "F12" },
    { 49, "Space" }, { 36, "Return" }, { 51, "Backspace" }, { 53, "Esc" }, { 48, "Tab" },
    { 123, "Left" }, { 124, "Right" }, { 126, "Up" }, { 125, "Down" },
} });

}

std::string_view HotkeyBinding::keyName(std::uint32_t keyCode)
{
    auto found = std::lower_bound(keyNames.begin(), keyNames.end(), keyCode, [](const KeyName& name, std::uint32_t code) { return name.first < code; });
    if (found == keyNames.end() || found->first != keyCode)
        return "?";
    return found->second;
}

std::optional<char> HotkeyBinding::menuKeyEquivalent() const
{
    const auto name = keyName(keyCode);
    if (name.size() != 1)
        return std::nullopt;
    const char key = name.front();
    if (key >= 'A' && key <= 'Z')
        return static_cast<char>(key - 'A' + 'a');
    if (key >= '0' && key <= '9')
        return key;
    return std::nullopt;
}

std::vector<std::string_view> HotkeyBinding::modifierTokens(std::uint32_t modifiers)
{
    static constexpr std::pair<std::uint32_t, std::string_view> symbols[] = {
        { 0x20000, "Fn" }, { 0x100, "Super" }, { 0x1000, "Ctrl" }, { 0x800, "Alt" }, { 0x200, "Shift" },
    };
    std::vector<std::string_view> tokens;
    for (const auto& [flag, symbol] : symbols)
        if (modifiers & flag)
            tokens.push_back(symbol);
    return tokens;
}

std::vector<std::string_view> HotkeyBinding::recordingPreviewKeyCaps(std::uint32_t modifiers, std::optional<std::uint32_t> keyCode)
{
    auto caps = modifierTokens(modifiers);
    caps.push_back(keyCode ? keyName(*keyCode) : std::string_view("\u2026"));
    return caps;
}

bool HotkeyBinding::isShiftOrOptionOnly(std::uint32_t modifiers)
{
    constexpr std::uint32_t shiftOrOption = 0x200 | 0x800;
    return modifiers != 0 && (modifiers & ~shiftOrOption) == 0;
}

std::uint32_t HotkeyBinding::carbonModifiers(const EventModifierFlags& from)
{
    return (from.command ? 0x100u : 0u) | (from.shift ? 0x200u : 0u) | (from.option ? 0x800u : 0u) | (from.control ? 0x1000u : 0u)
        | (from.function ? 0x20000u : 0u);
}

bool HotkeyBinding::isModifierVirtualKeyCode(std::uint32_t keyCode)
{
    return std::ranges::find(modifierVirtualKeyCodes, keyCode) != modifierVirtualKeyCodes.end();
}

HotkeyBinding HotkeyBinding::decode(const nlohmann::json& value, const CodingPath& path)
{
    const KeyedReader reader(value, path);
    return { reader.decode("keyCode", readUInt32), reader.decode("modifiers", readUInt32) };
}

nlohmann::json HotkeyBinding::encode(const HotkeyBinding& binding)
{
    nlohmann::json object;
    KeyedWriter writer(object);
    writer.writeUInt64("keyCode", binding.keyCode);
    writer.writeUInt64("modifiers", binding.modifiers);
    return object;
}

}
