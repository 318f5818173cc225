#include "app/model/project/HotkeyBindingRules.h"

#include "platform/text/Localizer.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hotkeyBindingRulesTests {

using namespace kestrovane;
using Failure = HotkeyBindingRules::ValidationFailure;

namespace {

constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;
constexpr std::uint32_t function = 0x20000;

}

TEST(HotkeyBindingRules, TheFirstBrokenRuleDecidesInTheirOrder)
{
    const std::vector<HotkeyManager::Binding> others { { 23, control | shift }, { 18, control | shift } };
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::optional<Failure> expected;
    };
    const std::vector<Case> cases {
        { "Delete with Command", 51, command, Failure::blockedKey },
        { "Forward Delete with Control", 117, control, Failure::blockedKey },
        { "Tab with Command and Shift", 48, command | shift, Failure::blockedKey },
        { "Return alone is blocked before it lacks a modifier", 36, 0, Failure::blockedKey },
        { "Space with every modifier", 49, command | shift | option | control | function, Failure::blockedKey },
        { "a letter alone", 0, 0, Failure::modifierRequired },
        { "bits outside the five modifiers are no modifier", 0, 0x1 | 0x10000, Failure::modifierRequired },
        { "Shift alone", 0, shift, Failure::shiftOrOptionOnly },
        { "Option alone", 0, option, Failure::shiftOrOptionOnly },
        { "Shift and Option", 0, shift | option, Failure::shiftOrOptionOnly },
        { "the toolbar's shortcut", 23, control | shift, Failure::conflict },
        { "Shift-Option-only comes before a conflict", 23, shift | option, Failure::shiftOrOptionOnly },
        { "same key, other modifiers", 23, command | shift, std::nullopt },
        { "same modifiers, other key", 21, control | shift, std::nullopt },
        { "fn with a letter", 0, function, std::nullopt },
        { "Option with Command", 0, option | command, std::nullopt },
        { "a key outside the name table", 200, control, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HotkeyBindingRules::validationFailure(testCase.keyCode, testCase.modifiers, others), testCase.expected);
    }
}

TEST(HotkeyBindingRules, EachFailureHasItsMessage)
{
    struct Case {
        Failure failure;
        const char* message;
    };
    const std::vector<Case> cases {
        { Failure::blockedKey, "This key cannot be used as a shortcut." },
        { Failure::modifierRequired, "A modifier key (Ctrl, Alt, Shift, Super or Fn) is required." },
        { Failure::shiftOrOptionOnly, "Shortcuts that use Shift or Option require Command, Control, or fn." },
        { Failure::conflict, "This shortcut conflicts with another action." },
    };
    const Localizer english;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.message);
        EXPECT_EQ(HotkeyBindingRules::localizedMessage(testCase.failure, english), testCase.message);
    }
    const Localizer german(Localizer::Table { { "This key cannot be used as a shortcut.", "Diese Taste kann nicht verwendet werden." } });
    EXPECT_EQ(HotkeyBindingRules::localizedMessage(Failure::blockedKey, german), "Diese Taste kann nicht verwendet werden.");
}

TEST(HotkeyBindingRules, AResetIsRefusedOnlyWhenAnotherSlotHoldsTheDefault)
{
    using Slot = AppPreferences::HotkeySlot;
    using Bindings = std::map<Slot, HotkeyManager::Binding>;
    const Bindings defaults { { Slot::area, { 21, control | shift } }, { Slot::toolbar, { 23, control | shift } },
        { Slot::recordingPause, { 18, control | shift } }, { Slot::recordingStop, { 19, control | shift } } };
    struct Case {
        const char* name;
        Slot slot;
        Bindings current;
        std::optional<Failure> expected;
    };
    const std::vector<Case> cases {
        { "every slot on its default", Slot::area, defaults, std::nullopt },
        { "the toolbar holds Control-Shift-4", Slot::area, { { Slot::area, { 0, command } }, { Slot::toolbar, { 21, control | shift } } },
            Failure::conflict },
        { "the slot itself holds something else", Slot::recordingStop, { { Slot::recordingStop, { 0, command } } }, std::nullopt },
        { "the default with other modifiers elsewhere", Slot::area, { { Slot::toolbar, { 21, command | control | shift } } }, std::nullopt },
        { "a missing slot is skipped", Slot::recordingPause, {}, std::nullopt },
        { "the last slot's default held by the first", Slot::recordingStop, { { Slot::area, { 19, control | shift } } }, Failure::conflict },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HotkeyBindingRules::resetValidationFailure(testCase.slot, testCase.current), testCase.expected);
    }
}

}
