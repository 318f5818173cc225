#pragma once

#include "app/model/recording/HotkeyManagerAction.h"

#include <cstdint>
#include <map>
#include <string>

// What the tests of shortcut recording type and read: Carbon modifier bits, macOS virtual key codes,
// the refusals' texts and the four default shortcuts.
namespace kestrovane::test::shortcutValues {

inline constexpr std::uint32_t command = 0x100;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t option = 0x800;
inline constexpr std::uint32_t control = 0x1000;
inline constexpr std::uint32_t controlShift = control | shift;

inline constexpr std::uint32_t keyA = 0;
inline constexpr std::uint32_t key1 = 18;
inline constexpr std::uint32_t key2 = 19;
inline constexpr std::uint32_t key4 = 21;
inline constexpr std::uint32_t key5 = 23;
inline constexpr std::uint32_t key9 = 25;
inline constexpr std::uint32_t keyJ = 38;
inline constexpr std::uint32_t keyEscape = 53;

inline const std::string blockedMessage = "This key cannot be used as a shortcut.";
inline const std::string noModifierMessage = "A modifier key (Ctrl, Alt, Shift, Super or Fn) is required.";
inline const std::string shiftOrOptionMessage = "Shortcuts that use Shift or Option require Command, Control, or fn.";
inline const std::string conflictMessage = "This shortcut conflicts with another action.";

inline const std::map<HotkeyManager::Action, HotkeyManager::Binding> defaultBindings { { HotkeyManager::Action::areaScreenshot, { key4, controlShift } },
    { HotkeyManager::Action::showToolbar, { key5, controlShift } }, { HotkeyManager::Action::toggleRecordingPause, { key1, controlShift } },
    { HotkeyManager::Action::stopRecording, { key2, controlShift } } };

}
