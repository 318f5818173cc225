#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

// One keyboard shortcut: a macOS virtual key code (the stored vocabulary of our files, whatever the
// keyboard system underneath) and Carbon modifier bits.
struct HotkeyBinding {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const HotkeyBinding&) const = default;

    // The key's display name from the fixed shortcut key-name table, or "?" for a code not in it.
    static std::string_view keyName(std::uint32_t keyCode);

    // The key as a menu item's key equivalent: its name lower-cased when that name is one ASCII letter
    // or digit; none for any other key.
    std::optional<char> menuKeyEquivalent() const;

    // The symbols of the modifier flags set in the mask, in the fixed order fn ⌃ ⌥ ⇧ ⌘; other bits
    // are ignored.
    static std::vector<std::string_view> modifierTokens(std::uint32_t modifiers);
};

}
