#include "app/model/recording/HotkeyBinding.h"

#include "platform/json/CodingError.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::hotkeyBindingTests {
namespace {

TEST(HotkeyBindingTests, ModifierTokensFollowTheFixedOrderAndIgnoreOtherBits)
{
    using Tokens = std::vector<std::string_view>;
    struct Case {
        std::uint32_t modifiers;
        Tokens expected;
    };
    const Case cases[] = {
        { 0, {} },
        { 0x100 | 0x200, { "Super", "Shift" } },
        { 0x20000 | 0x1000 | 0x800 | 0x200 | 0x100, { "Fn", "Super", "Ctrl", "Alt", "Shift" } },
        { 0x800 | 0x1, { "Alt" } },
        { 0xFFFFFFFFu & ~(0x20000u | 0x1000u | 0x800u | 0x200u | 0x100u), {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.modifiers);
        EXPECT_EQ(HotkeyBinding::modifierTokens(test.modifiers), test.expected);
    }
}

TEST(HotkeyBindingTests, TheMenuKeyEquivalentIsASingleLetterOrDigitLowerCased)
{
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::optional<char> expected;
    };
    const Case cases[] = {
        { "A", 0, 'a' },
        { "Z", 6, 'z' },
        { "4", 21, '4' },
        { "0", 29, '0' },
        { "F1 has a longer name", 122, std::nullopt },
        { "Space", 49, std::nullopt },
        { "Return is a symbol", 36, std::nullopt },
        { "an arrow", 123, std::nullopt },
        { "a code outside the table reads as ?", 200, std::nullopt },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ((HotkeyBinding { test.keyCode, 0x1200 }).menuKeyEquivalent(), test.expected);
    }
}

TEST(HotkeyBindingTests, CarbonModifiersAddTheBitsOfTheFlagsAndIgnoreCapsLock)
{
    struct Case {
        const char* name;
        EventModifierFlags flags;
        std::uint32_t expected;
    };
    const std::vector<Case> cases {
        { "none", {}, 0 },
        { "command", { .command = true }, 0x100 },
        { "control and shift", { .shift = true, .control = true }, 0x1200 },
        { "option and function", { .option = true, .function = true }, 0x20800 },
        { "caps lock alone", { .capsLock = true }, 0 },
        { "all", { true, true, true, true, true, true }, 0x21B00 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HotkeyBinding::carbonModifiers(testCase.flags), testCase.expected);
    }
}

TEST(HotkeyBindingTests, RecordingPreviewKeyCapsEndInTheKeyOrAnEllipsis)
{
    using Caps = std::vector<std::string_view>;
    struct Case {
        const char* name;
        std::uint32_t modifiers;
        std::optional<std::uint32_t> keyCode;
        Caps expected;
    };
    const std::vector<Case> cases {
        { "Command held, no key yet", 0x100, std::nullopt, { "Super", "\u2026" } },
        { "nothing held, no key", 0, std::nullopt, { "\u2026" } },
        { "Control-Shift-4", 0x1200, 21, { "Ctrl", "Shift", "4" } },
        { "a key without modifiers", 0, 49, { "Space" } },
        { "a key outside the table", 0x100, 200, { "Super", "?" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(HotkeyBinding::recordingPreviewKeyCaps(testCase.modifiers, testCase.keyCode), testCase.expected);
    }
}

TEST(HotkeyBindingTests, KeyNamesComeFromTheFixedTable)
{
    const std::pair<std::uint32_t, std::string_view> cases[] = {
        { 0, "A" }, { 6, "Z" }, { 111, "F12" }, { 122, "F1" }, { 53, "Esc" }, { 49, "Space" }, { 200, "?" }, { 10, "?" },
    };
    for (const auto& [keyCode, name] : cases) {
        SCOPED_TRACE(keyCode);
        EXPECT_EQ(HotkeyBinding::keyName(keyCode), name);
    }
}

TEST(HotkeyBindingTests, TheModifierKeysThemselvesAreKnownByTheirCodes)
{
    for (std::uint32_t keyCode : { 56u, 60u, 59u, 62u, 58u, 61u, 55u, 54u, 63u, 57u })
        EXPECT_TRUE(HotkeyBinding::isModifierVirtualKeyCode(keyCode)) << keyCode;
    for (std::uint32_t keyCode : { 0u, 21u, 53u, 64u, 0x10000u + 56u })
        EXPECT_FALSE(HotkeyBinding::isModifierVirtualKeyCode(keyCode)) << keyCode;
}

TEST(HotkeyBindingTests, JsonHoldsBothMembersAsUnsigned32BitNumbers)
{
    const HotkeyBinding binding { 4294967295u, 0x1200 };
    EXPECT_EQ(HotkeyBinding::encode(binding), nlohmann::json::parse(R"({"keyCode":4294967295,"modifiers":4608})"));
    EXPECT_EQ(HotkeyBinding::decode(HotkeyBinding::encode(binding)), binding);

    struct Case {
        const char* name;
        const char* json;
        CodingError::Kind kind;
        CodingPath path;
    };
    const Case cases[] = {
        { "no modifiers", R"({"keyCode":21})", CodingError::Kind::keyNotFound, { "modifiers" } },
        { "no key code", R"({"modifiers":4608})", CodingError::Kind::keyNotFound, { "keyCode" } },
        { "negative", R"({"keyCode":-1,"modifiers":4608})", CodingError::Kind::dataCorrupted, { "keyCode" } },
        { "above 32 bits", R"({"keyCode":21,"modifiers":4294967296})", CodingError::Kind::dataCorrupted, { "modifiers" } },
        { "text", R"({"keyCode":"21","modifiers":4608})", CodingError::Kind::typeMismatch, { "keyCode" } },
        { "not an object", R"([21,4608])", CodingError::Kind::typeMismatch, {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            HotkeyBinding::decode(nlohmann::json::parse(test.json));
            ADD_FAILURE() << "decoded";
        } catch (const CodingError& error) {
            EXPECT_EQ(error.kind(), test.kind);
            EXPECT_EQ(error.codingPath(), test.path);
        }
    }
}

}
}
