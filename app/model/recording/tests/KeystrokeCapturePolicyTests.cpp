#include "app/model/recording/HotkeyBinding.h"
#include "app/model/recording/KeystrokeCapturePolicy.h"

#include <gtest/gtest.h>
#include <string>

namespace keystrokeCapturePolicyTests {

using namespace kestrovane;

TEST(KeystrokeCapturePolicy, TheTablesHoldTheNavigationAndFunctionKeys)
{
    EXPECT_EQ(KeystrokeCapturePolicy::specialKeyCodes().size(), 30u);
    EXPECT_EQ(KeystrokeCapturePolicy::specialKeyLabels().size(), 35u);
    for (std::uint32_t code : { 123u, 124u, 126u, 125u, 53u, 115u, 119u, 116u, 121u, 117u, 122u, 90u })
        EXPECT_TRUE(KeystrokeCapturePolicy::specialKeyCodes().contains(code)) << code;
    // Labelled, but only recorded together with Command or Control.
    for (std::uint32_t code : { 49u, 36u, 76u, 51u, 48u })
        EXPECT_FALSE(KeystrokeCapturePolicy::specialKeyCodes().contains(code)) << code;
}

TEST(KeystrokeCapturePolicy, KeyLabelPrefersFixedLabelsThenTheLayoutThenTheKeyName)
{
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::optional<std::string> layout;
        std::optional<std::string> label;
    };
    const std::vector<Case> cases = {
        { "letter", 0, "a", "A" },
        { "digit", 18, "1", "1" },
        { "sharp s grows", 1, "\xC3\x9F", "SS" },
        { "layout letter on another key", 12, "\xC3\xA9", "\xC3\x89" },
        { "combining sequence is one character", 14, "e\xCC\x81", "E\xCC\x81" },
        { "F1", 122, std::nullopt, "F1" },
        { "F20", 90, "x", "F20" },
        { "Space whatever the layout", 49, " ", "Space" },
        { "Return whatever the layout", 36, "q", "\xE2\x86\xA9" },
        { "keypad Enter", 76, "\r", "\xE2\x86\xA9" },
        { "Forward Delete", 117, std::nullopt, "\xE2\x8C\xA6" },
        { "Page Down", 121, std::nullopt, "\xE2\x87\x9F" },
        { "single space falls through", 0, " ", "A" },
        { "no-break space falls through", 0, "\xC2\xA0", "A" },
        { "control character falls through", 0, "\x01", "A" },
        { "line separator falls through", 0, "\xE2\x80\xA8", "A" },
        { "format character falls through", 0, "\xE2\x80\x8B", "A" },
        { "platform function-key character falls through", 0, "\xEF\x9C\x84", "A" },
        { "two characters fall through", 0, "ab", "A" },
        { "empty layout text falls through", 0, "", "A" },
        { "no layout text", 0, std::nullopt, "A" },
        { "unknown key without layout text", 200, std::nullopt, std::nullopt },
        { "unknown key with unusable layout text", 200, "\x7F", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<std::string_view> layout;
        if (testCase.layout)
            layout = *testCase.layout;
        EXPECT_EQ(KeystrokeCapturePolicy::keyLabel(testCase.keyCode, layout), testCase.label);
    }
}

TEST(HotkeyBinding, KeyNamesComeFromTheFixedTable)
{
    struct Case {
        std::uint32_t keyCode;
        std::string_view name;
    };
    const std::vector<Case> cases = {
        { 0, "A" }, { 6, "Z" }, { 29, "0" }, { 25, "9" }, { 111, "F12" }, { 49, "Space" }, { 53, "Esc" },
        { 125, "Down" }, { 200, "?" }, { 105, "?" }, { 0xFFFFFFFF, "?" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.keyCode);
        EXPECT_EQ(HotkeyBinding::keyName(testCase.keyCode), testCase.name);
    }
    int named = 0;
    for (std::uint32_t code = 0; code < 256; ++code)
        named += HotkeyBinding::keyName(code) != "?";
    EXPECT_EQ(named, 57);
}

}
