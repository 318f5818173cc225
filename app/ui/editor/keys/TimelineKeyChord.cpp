#include "app/ui/editor/keys/TimelineKeyChord.h"

#include "platform/input/KeyCodeMap.h"

#include <QKeyEvent>

#include <array>
#include <utility>

namespace kestrovane {

namespace {

// { Qt key, virtual key code }: the keys the timeline and the editor name, with the symbols Shift turns
// them into.
constexpr std::array<std::pair<int, std::uint32_t>, 16> qtKeys { {
    { Qt::Key_Backspace, TimelineKeyMap::deleteKey },
    { Qt::Key_Delete, TimelineKeyMap::forwardDeleteKey },
    { Qt::Key_Equal, TimelineKeyMap::equalsKey },
    { Qt::Key_Plus, TimelineKeyMap::equalsKey },
    { Qt::Key_Minus, TimelineKeyMap::minusKey },
    { Qt::Key_Underscore, TimelineKeyMap::minusKey },
    { Qt::Key_0, TimelineKeyMap::zeroKey },
    { Qt::Key_ParenRight, TimelineKeyMap::zeroKey },
    { Qt::Key_Space, TimelineKeyMap::spaceKey },
    { Qt::Key_Escape, TimelineKeyMap::escapeKey },
    { Qt::Key_Return, TimelineKeyMap::returnKey },
    // The keypad's Enter; the main keyboard's is Return.
    { Qt::Key_Enter, TimelineKeyMap::keypadEnterKey },
    { Qt::Key_Left, TimelineKeyMap::leftArrowKey },
    { Qt::Key_Right, TimelineKeyMap::rightArrowKey },
    { Qt::Key_Down, TimelineKeyMap::downArrowKey },
    { Qt::Key_Up, TimelineKeyMap::upArrowKey },
} };

std::optional<std::uint32_t> keyCodeOf(const QKeyEvent& event)
{
    if (event.nativeScanCode() != 0)
        return KeyCodeMap::virtualKeyCodeOfXKeycode(event.nativeScanCode());
    for (const auto& [key, code] : qtKeys) {
        if (event.key() == key)
            return code;
    }
    return std::nullopt;
}

}

TimelineKeyChord TimelineKeyChord::of(const QKeyEvent& event)
{
    const auto held = event.modifiers();
    return { keyCodeOf(event), held.testFlag(Qt::ControlModifier), held.testFlag(Qt::AltModifier), held.testFlag(Qt::MetaModifier),
        held.testFlag(Qt::ShiftModifier), event.isAutoRepeat() };
}

}
