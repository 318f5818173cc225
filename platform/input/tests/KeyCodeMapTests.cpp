#include "platform/input/KeyCodeMap.h"
#include "platform/input/KeyboardState.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrovane::keyCodeMapTests {
namespace {

TEST(KeyCodeMap, KeysMapByPositionBothWays)
{
    struct Case {
        const char* name;
        std::uint32_t evdev;
        std::uint32_t virtualKey;
    };
    const std::vector<Case> cases {
        { "A", 30, 0 }, { "C", 46, 8 }, { "Escape", 1, 53 }, { "left arrow", 105, 123 }, { "up arrow", 103, 126 }, { "F5", 63, 96 },
        { "F1", 59, 122 }, { "Home", 102, 115 }, { "forward delete", 111, 117 }, { "left Super", 125, 55 }, { "right control", 97, 62 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(KeyCodeMap::virtualKeyCode(testCase.evdev), testCase.virtualKey);
        EXPECT_EQ(KeyCodeMap::evdevCode(testCase.virtualKey), testCase.evdev);
        EXPECT_EQ(KeyCodeMap::virtualKeyCodeOfXKeycode(testCase.evdev + 8), testCase.virtualKey);
    }
    // Keys without an entry, and X keycodes below the offset, have no virtual key code.
    EXPECT_EQ(KeyCodeMap::virtualKeyCode(240), std::nullopt);
    EXPECT_EQ(KeyCodeMap::virtualKeyCodeOfXKeycode(3), std::nullopt);
    EXPECT_EQ(KeyCodeMap::evdevCode(52), std::nullopt);
}

TEST(KeyboardState, RepeatsAndModifiersComeFromTheKeysHeld)
{
    constexpr std::uint32_t leftSuper = 125 + 8;
    constexpr std::uint32_t leftShift = 42 + 8;
    constexpr std::uint32_t c = 46 + 8;
    KeyboardState keyboard;
    EXPECT_EQ(keyboard.press(leftSuper).modifiers, HeldModifiers {});
    EXPECT_EQ(keyboard.press(c), (KeyboardState::KeyDown { c, false, { .super = true } }));
    // Held down, the key repeats; released twice, the second release changes nothing.
    EXPECT_TRUE(keyboard.press(c).isRepeat);
    keyboard.release(c);
    keyboard.release(c);
    keyboard.press(leftShift);
    EXPECT_EQ(keyboard.press(c), (KeyboardState::KeyDown { c, false, { .shift = true, .super = true } }));
    keyboard.release(leftSuper);
    keyboard.release(leftShift);
    EXPECT_EQ(keyboard.heldModifiers(), HeldModifiers {});
    // Keycodes beyond the X range are never held.
    EXPECT_FALSE(keyboard.press(300).isRepeat);
    EXPECT_FALSE(keyboard.press(300).isRepeat);
}

}
}
