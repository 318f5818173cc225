#pragma once

#include "platform/json/CodingError.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

// The modifier keys an input event carries, in our own terms: command is Super (Meta), option is Alt.
struct EventModifierFlags {
    bool command = false;
    bool shift = false;
    bool option = false;
    bool control = false;
    bool function = false;
    bool capsLock = false;

    bool operator==(const EventModifierFlags&) const = default;
};

// One keyboard shortcut: a macOS virtual key code (the stored vocabulary of our files, whatever the
// keyboard system underneath) and Carbon modifier bits.
struct HotkeyBinding {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const HotkeyBinding&) const = default;
    auto operator<=>(const HotkeyBinding&) const = default;

    // The virtual key codes of the modifier keys themselves: Shift, Control, Option and Command left and
    // right, fn and Caps Lock. A shortcut being typed ends at a key outside these.
    static constexpr std::array<std::uint32_t, 10> modifierVirtualKeyCodes { 56, 60, 59, 62, 58, 61, 55, 54, 63, 57 };
    static bool isModifierVirtualKeyCode(std::uint32_t keyCode);

    // A JSON object with the required unsigned 32-bit members "keyCode" and "modifiers".
    static HotkeyBinding decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const HotkeyBinding&);

    // The Carbon bits of the flags: command 0x100, shift 0x200, option 0x800, control 0x1000, function
    // 0x20000. Caps lock counts for nothing.
    static std::uint32_t carbonModifiers(const EventModifierFlags& from);
    // Carbon modifiers that are not empty and hold nothing but Shift and Option: global shortcuts
    // cannot use them.
    static bool isShiftOrOptionOnly(std::uint32_t modifiers);

    // The key's display name from the fixed shortcut key-name table, or "?" for a code not in it.
    static std::string_view keyName(std::uint32_t keyCode);

    // The key as a menu item's key equivalent: its name lower-cased when that name is one ASCII letter
    // or digit; none for any other key.
    std::optional<char> menuKeyEquivalent() const;

    // The names of the modifier flags set in the mask as this desktop spells them, in the order the
    // toolkit writes them in menus: Fn Super Ctrl Alt Shift (command is the Super key here); other
    // bits are ignored.
    static std::vector<std::string_view> modifierTokens(std::uint32_t modifiers);

    // What a listening shortcut slot shows: the held modifiers' names followed by the typed key's
    // name, or by "…" while no key has been typed.
    static std::vector<std::string_view> recordingPreviewKeyCaps(std::uint32_t modifiers, std::optional<std::uint32_t> keyCode);
};

}
