#include "app/ui/kit/DesignSystem/Components/ColorPicker/HexColorDraft.h"
#include "tests/support/NonFiniteNumbers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane::hexColorDraftTests {
namespace {

TEST(HexColorDraft, TakingTheColorToCommitAppliesOnlyANewColorTypedAgainstTheBoundOneAndAlwaysResets)
{
    const RGBAColor bound { 1, 0x80 / 255.0, 0, 1 };
    const RGBAColor translucent { 1, 0x80 / 255.0, 0, 0.5 };
    struct Case {
        const char* name;
        HexColorDraft draft;
        RGBAColor current;
        std::optional<RGBAColor> expected;
        std::string textAfterwards;
    };
    const auto typed = [&](std::string text, RGBAColor source = { 1, 0x80 / 255.0, 0, 1 }) { return HexColorDraft { std::move(text), source }; };
    const std::vector<Case> cases {
        { "nothing typed", HexColorDraft::reset(bound), bound, std::nullopt, "#FF8000" },
        { "nothing typed, text left over", { "#123456", std::nullopt }, bound, std::nullopt, "#FF8000" },
        { "the bound colour changed since typing began", typed("#123456"), { 0, 0, 1, 1 }, std::nullopt, "#0000FF" },
        { "a NaN in the source counts as a change", typed("#123456", { test::notANumber, 0, 0, 1 }), bound, std::nullopt, "#FF8000" },
        { "three digits", typed("#abc"), bound, std::nullopt, "#FF8000" },
        { "eight digits", typed("#11223344"), bound, std::nullopt, "#FF8000" },
        { "a doubled hash", typed("##112233"), bound, std::nullopt, "#FF8000" },
        { "a leading 0x", typed("0x112233"), bound, std::nullopt, "#FF8000" },
        { "empty", typed(""), bound, std::nullopt, "#FF8000" },
        { "a letter beyond F", typed("#11223G"), bound, std::nullopt, "#FF8000" },
        { "the bound colour in lower case without a hash", typed("ff8000"), bound, std::nullopt, "#FF8000" },
        { "the bound colour with spaces", typed("  #FF8000 \n"), bound, std::nullopt, "#FF8000" },
        { "the bound red, green and blue keep the bound alpha", typed("#ff8000", translucent), translucent, std::nullopt, "#FF8000" },
        { "a new colour in lower case", typed("11aa33"), bound, RGBAColor { 0x11 / 255.0, 0xAA / 255.0, 0x33 / 255.0, 1 }, "#11AA33" },
        { "a new colour with spaces around", typed("\t #000000  "), bound, RGBAColor { 0, 0, 0, 1 }, "#000000" },
        { "a new colour over a translucent one is opaque", typed("#FFFFFF", translucent), translucent, RGBAColor { 1, 1, 1, 1 }, "#FFFFFF" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HexColorDraft draft = testCase.draft;
        EXPECT_EQ(draft.takeColorToCommit(testCase.current), testCase.expected);
        EXPECT_EQ(draft.text, testCase.textAfterwards);
        EXPECT_EQ(draft.source, std::nullopt);
    }
}

}
}
