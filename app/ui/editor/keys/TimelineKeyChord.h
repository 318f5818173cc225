#pragma once

#include <cstdint>
#include <optional>

class QKeyEvent;

namespace kestrovane {

// A key press in the terms of the editor's fixed shortcuts: the key's virtual key code (a position on
// the keyboard, whatever symbol the layout gives it) and the modifiers, Ctrl being command, Alt option
// and Super control.
struct TimelineKeyChord {
    std::optional<std::uint32_t> keyCode;
    bool command = false;
    bool option = false;
    bool control = false;
    bool shift = false;
    bool isRepeat = false;

    // The X keycode the event carries decides the key; an event without one (a synthetic press) is
    // named by its Qt key, Shift's symbols counting as their unshifted keys.
    static TimelineKeyChord of(const QKeyEvent&);
    bool operator==(const TimelineKeyChord&) const = default;
};

// The virtual key codes the editor's fixed shortcuts name.
namespace TimelineKeyMap {

inline constexpr std::uint32_t deleteKey = 51;
inline constexpr std::uint32_t forwardDeleteKey = 117;
inline constexpr std::uint32_t equalsKey = 24;
inline constexpr std::uint32_t minusKey = 27;
inline constexpr std::uint32_t zeroKey = 29;
inline constexpr std::uint32_t spaceKey = 49;
inline constexpr std::uint32_t escapeKey = 53;
inline constexpr std::uint32_t returnKey = 36;
inline constexpr std::uint32_t keypadEnterKey = 76;
inline constexpr std::uint32_t leftArrowKey = 123;
inline constexpr std::uint32_t rightArrowKey = 124;
inline constexpr std::uint32_t downArrowKey = 125;
inline constexpr std::uint32_t upArrowKey = 126;

}

}
