#include "app/model/captions/CaptionAppearance.h"
#include "app/model/tests/ModelTestSupport.h"

namespace captionAppearanceTests {

using namespace kestrovane;
using Style = CaptionAppearance::Style;

TEST(CaptionAppearance, EmptyObjectReadsAsTheDefault)
{
    auto appearance = CaptionAppearance::decode(parseJson("{}"));
    EXPECT_EQ(appearance, CaptionAppearance());
    EXPECT_EQ(CaptionAppearance::encode(appearance).dump(), R"({"scale":1.0,"style":"darkBackground"})");
    EXPECT_EQ(CaptionAppearance::decode(parseJson(R"({"style": null, "scale": null, "textColor": null})")), CaptionAppearance());
}

TEST(CaptionAppearance, ScaleIsClampedOnReading)
{
    struct Case {
        const char* text;
        double scale;
    };
    const Case cases[] = {
        { R"({"scale": 0.2})", 0.65 },
        { R"({"scale": 1.6})", 1.6 },
        { R"({"scale": 1.61})", 1.6 },
        { R"({"scale": 3})", 1.6 },
        { R"({"scale": 1.2})", 1.2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(CaptionAppearance::decode(parseJson(testCase.text)).scale(), testCase.scale);
    }
    EXPECT_EQ(CaptionAppearance(Style::outline, std::numeric_limits<double>::quiet_NaN(), std::nullopt).scale(), 1.0);
}

TEST(CaptionAppearance, TextColourIsClampedAndOpaque)
{
    auto appearance = CaptionAppearance::decode(parseJson(R"({"textColor": {"r": 1.2, "g": -0.1, "b": 0.5, "a": 0.3}})"));
    EXPECT_EQ(appearance.textColor(), (RGBAColor { 1, 0, 0.5, 1 }));
    auto made = CaptionAppearance(Style::outline, 1, RGBAColor { 0.2, 0.4, 0.6, 0.5 });
    EXPECT_EQ(made.textColor()->a, 1.0);
    EXPECT_EQ(CaptionAppearance::encode(made)["textColor"]["a"], 1.0);
}

TEST(CaptionAppearance, UnknownStyleSurvivesARoundTripUntilTheStyleChanges)
{
    auto appearance = CaptionAppearance::decode(parseJson(R"({"style": "neonGlow", "scale": 1.2})"));
    EXPECT_EQ(appearance.style(), Style::darkBackground);
    EXPECT_EQ(CaptionAppearance::encode(appearance)["style"], "neonGlow");
    EXPECT_NE(appearance, CaptionAppearance(Style::darkBackground, 1.2, std::nullopt));

    CaptionAppearance outlined(Style::outline, appearance.scale(), appearance.textColor());
    outlined.unknownRawValues = appearance.unknownRawValues;
    EXPECT_EQ(CaptionAppearance::encode(outlined)["style"], "outline");

    CaptionAppearance fresh(Style::darkBackground, 1, std::nullopt);
    EXPECT_EQ(CaptionAppearance::encode(fresh)["style"], "darkBackground");
}

TEST(CaptionAppearance, WrongTypesFailTheRead)
{
    for (const char* text : { R"({"style": 2})", R"({"scale": "big"})", R"({"textColor": {"r": 1, "g": 1}})", "[]" }) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(codingFailure([&] { CaptionAppearance::decode(parseJson(text), { "captionAppearance" }); }));
    }
}

}
