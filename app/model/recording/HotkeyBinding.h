#pragma once

#include <cstdint>
#include <string_view>

namespace kestrovane {

// One keyboard shortcut: a macOS virtual key code (the stored vocabulary of our files, whatever the
// keyboard system underneath) and Carbon modifier bits.
struct HotkeyBinding {
    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const HotkeyBinding&) const = default;

    // The key's display name from the fixed shortcut key-name table, or "?" for a code not in it.
    static std::string_view keyName(std::uint32_t keyCode);
};

}
