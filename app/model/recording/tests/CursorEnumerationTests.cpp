#include "app/model/annotations/MosaicStyle.h"
#include "app/model/look/CursorStyle.h"
#include "app/model/recording/CursorKind.h"
#include "app/model/tests/ModelTestSupport.h"

namespace cursorEnumerationTests {

using namespace kestrovane;

TEST(CursorStyle, RawValuesNamesAndOfferedStyles)
{
    struct Case {
        CursorStyle style;
        std::string_view raw;
        std::string name;
    };
    const std::vector<Case> cases = {
        { CursorStyle::none, "none", "None" },
        { CursorStyle::defaultArrow, "default", "Arrow" },
        { CursorStyle::minimal, "minimal", "Pointer" },
        { CursorStyle::circle, "circle", "Circle" },
        { CursorStyle::crosshair, "crosshair", "Crosshair" },
        { CursorStyle::dot, "dot", "Dot" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(rawValue(testCase.style), testCase.raw);
        EXPECT_EQ(enumFromRawValue<CursorStyle>(testCase.raw), testCase.style);
        EXPECT_EQ(displayName(testCase.style), testCase.name);
    }
    EXPECT_FALSE(enumFromRawValue<CursorStyle>("defaultArrow"));
    constexpr auto offered = allCases<CursorStyle>();
    EXPECT_EQ(std::vector(offered.begin(), offered.end()),
        (std::vector { CursorStyle::none, CursorStyle::defaultArrow, CursorStyle::minimal, CursorStyle::circle }));
}

TEST(CursorKind, ReadsOnItsOwnOnlyFromItsRawValues)
{
    EXPECT_EQ(decodeEnum<CursorKind>(parseJson(R"("text")"), {}), CursorKind::text);
    EXPECT_EQ(decodeEnum<CursorKind>(parseJson(R"("pointer")"), {}), CursorKind::pointer);
    auto failure = codingFailure([] { decodeEnum<CursorKind>(parseJson(R"("resizeCursor")"), { "kind" }); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->codingPath(), (CodingPath { "kind" }));
}

TEST(MosaicStyle, ReadsOnItsOwnOnlyFromItsRawValues)
{
    EXPECT_EQ(decodeEnum<MosaicStyle>(parseJson(R"("blur")"), {}), MosaicStyle::blur);
    EXPECT_EQ(rawValue(MosaicStyle::pixelate), "pixelate");
    EXPECT_EQ(allCases<MosaicStyle>().size(), 2u);
    auto failure = codingFailure([] { decodeEnum<MosaicStyle>(parseJson(R"("smear")"), {}); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), CodingError::Kind::dataCorrupted);
}

}
