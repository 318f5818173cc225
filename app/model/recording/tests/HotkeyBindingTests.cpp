#include "app/model/recording/HotkeyBinding.h"

#include <gtest/gtest.h>

namespace kestrovane {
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
        { 0x100 | 0x200, { "\u21E7", "\u2318" } },
        { 0x20000 | 0x1000 | 0x800 | 0x200 | 0x100, { "fn", "\u2303", "\u2325", "\u21E7", "\u2318" } },
        { 0x800 | 0x1, { "\u2325" } },
        { 0xFFFFFFFFu & ~(0x20000u | 0x1000u | 0x800u | 0x200u | 0x100u), {} },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.modifiers);
        EXPECT_EQ(HotkeyBinding::modifierTokens(test.modifiers), test.expected);
    }
}

}
}
