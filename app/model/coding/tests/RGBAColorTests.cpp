#include "app/model/coding/RGBAColor.h"
#include "app/model/tests/ModelTestSupport.h"

#include <limits>
#include <optional>
#include <utility>

namespace rGBAColorTests {

using namespace kestrovane;

TEST(RGBAColor, ReadingClampsComponentsAndDefaultsAlpha)
{
    struct Case {
        const char* text;
        RGBAColor color;
    };
    const Case cases[] = {
        { R"({"r": 2, "g": -1, "b": 0.5})", { 1, 0, 0.5, 1 } },
        { R"({"r": 0.1, "g": 0.2, "b": 0.3, "a": null})", { 0.1, 0.2, 0.3, 1 } },
        { R"({"r": 0.1, "g": 0.2, "b": 0.3, "a": 0.25})", { 0.1, 0.2, 0.3, 0.25 } },
        { R"({"r": 0, "g": 0, "b": 0, "a": 7})", { 0, 0, 0, 1 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(RGBAColor::decode(parseJson(testCase.text)), testCase.color);
    }
}

TEST(RGBAColor, WritingNormalisesButMemoryKeepsWhatWasGiven)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RGBAColor bright { 1.5, nan, std::numeric_limits<double>::infinity(), nan };
    EXPECT_EQ(RGBAColor::encode(bright).dump(), R"({"a":1.0,"b":0.0,"g":0.0,"r":1.0})");
    EXPECT_NE((RGBAColor { 1.5, 0, 0, 1 }), (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ((RGBAColor { 0.0, 0, 0, 1 }), (RGBAColor { -0.0, 0, 0, 1 }));
    EXPECT_EQ(hashValue(RGBAColor { 0.0, 0, 0, 1 }), hashValue(RGBAColor { -0.0, 0, 0, 1 }));
}

TEST(RGBAColor, MissingOrWronglyTypedComponentsFail)
{
    struct Case {
        const char* text;
        CodingError::Kind kind;
        const char* key;
    };
    const Case cases[] = {
        { R"({"g": 0, "b": 0})", CodingError::Kind::keyNotFound, "r" },
        { R"({"r": 0, "g": null, "b": 0})", CodingError::Kind::valueNotFound, "g" },
        { R"({"r": 0, "g": 0, "b": "0"})", CodingError::Kind::typeMismatch, "b" },
        { R"({"r": 0, "g": 0, "b": 0, "a": "1"})", CodingError::Kind::typeMismatch, "a" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        expectCodingFailure([&] { RGBAColor::decode(parseJson(testCase.text), { "textColor" }); }, testCase.kind, { "textColor", testCase.key });
    }
}

TEST(RGBAColor, HexStringRoundsHalvesUpAndLeavesAlphaOut)
{
    EXPECT_EQ((RGBAColor { 1, 0.18, 0.18, 1 }).hexString(), "#FF2E2E");
    EXPECT_EQ((RGBAColor { 0.5, 0, 1, 0.2 }).hexString(), "#8000FF");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ((RGBAColor { 2, -1, nan, nan }).hexString(), "#FF0000");
}

TEST(RGBAColor, HexParsingAcceptsOnlySixDigits)
{
    const RGBAColor orange { 1, 128 / 255.0, 0, 1 };
    for (const char* text : { "ff8000", "#FF8000", " #ff8000\n", "\xC2\xA0#Ff8000\t" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RGBAColor::fromHex(text), orange);
    }
    for (const char* text : { "#FFF", "##FF8000", "#FF800", "FF80000", "0xFF80", "GG0000", "", "#", "#FF 800", "#FF8000FF" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RGBAColor::fromHex(text), std::nullopt);
    }
    EXPECT_EQ(RGBAColor::fromHex(RGBAColor { 0.2, 0.4, 0.6, 1 }.hexString())->hexString(), "#336699");
}

TEST(RGBAColor, AHexByteIsExactlyTwoDigits)
{
    const std::pair<const char*, std::optional<unsigned>> cases[] = {
        { "00", 0u }, { "80", 128u }, { "fF", 255u }, { "0a", 10u },
        { "+8", std::nullopt }, { "-1", std::nullopt }, { " 8", std::nullopt }, { "8", std::nullopt }, { "080", std::nullopt },
        { "0x", std::nullopt }, { "ZZ", std::nullopt }, { "", std::nullopt },
    };
    for (const auto& [text, byte] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(RGBAColor::hexByte(text), byte);
    }
}

TEST(RGBAColor, HueSaturationBrightnessOfKnownColours)
{
    struct Case {
        const char* name;
        RGBAColor color;
        RGBAColor::HSB hsb;
    };
    const Case cases[] = {
        { "red", { 1, 0, 0, 1 }, { 0, 1, 1 } },
        { "green", { 0, 1, 0, 1 }, { 1.0 / 3, 1, 1 } },
        { "blue", { 0, 0, 1, 1 }, { 2.0 / 3, 1, 1 } },
        { "wrapping magenta", { 1, 0, 0.5, 1 }, { 11.0 / 12, 1, 1 } },
        { "grey", { 0.4, 0.4, 0.4, 1 }, { 0, 0, 0.4 } },
        { "black", { 0, 0, 0, 1 }, { 0, 0, 0 } },
        { "out of range", { 3, -2, -2, 1 }, { 0, 1, 1 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto hsb = testCase.color.hsb();
        EXPECT_NEAR(hsb.hue, testCase.hsb.hue, 1e-12);
        EXPECT_NEAR(hsb.saturation, testCase.hsb.saturation, 1e-12);
        EXPECT_NEAR(hsb.brightness, testCase.hsb.brightness, 1e-12);
    }
}

TEST(RGBAColor, ColourFromHueWrapsTheHueAndClampsTheRest)
{
    auto same = [](RGBAColor left, RGBAColor right) {
        EXPECT_NEAR(left.r, right.r, 1e-12);
        EXPECT_NEAR(left.g, right.g, 1e-12);
        EXPECT_NEAR(left.b, right.b, 1e-12);
        EXPECT_EQ(left.a, right.a);
    };
    same(RGBAColor::fromHSB({ 1.25, 0.8, 0.9 }, 1), RGBAColor::fromHSB({ 0.25, 0.8, 0.9 }, 1));
    same(RGBAColor::fromHSB({ -0.25, 0.8, 0.9 }, 1), RGBAColor::fromHSB({ 0.75, 0.8, 0.9 }, 1));
    same(RGBAColor::fromHSB({ 0.6, 0, 0.3 }, 0.5), { 0.3, 0.3, 0.3, 0.5 });
    same(RGBAColor::fromHSB({ 0, 1, 1.5 }, 1), { 1, 0, 0, 1 });
    same(RGBAColor::fromHSB({ 1.0 / 3, 1, 1 }, 2), { 0, 1, 0, 2 });

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    same(RGBAColor::fromHSB({ nan, 1, 1 }, 1), { 1, 0, 0, 1 });
    same(RGBAColor::fromHSB({ -infinity, 1, 1 }, 1), { 1, 0, 0, 1 });
    same(RGBAColor::fromHSB({ 0.5, nan, nan }, 1), { 0, 0, 0, 1 });
    same(RGBAColor::fromHSB({ -1e-300, 1, 1 }, 1), { 1, 0, 0, 1 });

    for (RGBAColor color : { RGBAColor { 0.9, 0.3, 0.1, 1 }, RGBAColor { 0.2, 0.7, 0.65, 1 }, RGBAColor { 0.5, 0.1, 0.8, 1 } })
        same(RGBAColor::fromHSB(color.hsb(), 1), color);
}

TEST(RGBAColor, OKLabRoundTripsInRangeColoursAndClampsTheRest)
{
    for (RGBAColor color : { RGBAColor { 0.9, 0.3, 0.1, 1 }, RGBAColor { 0, 0, 0, 1 }, RGBAColor { 1, 1, 1, 0.4 },
             RGBAColor { 0.02, 0.5, 0.98, 1 }, RGBAColor { 0.03, 0.03, 0.03, 1 } }) {
        RGBAColor back = RGBAColor::fromOKLab(color.oklab(), color.a);
        EXPECT_NEAR(back.r, color.r, 1e-5);
        EXPECT_NEAR(back.g, color.g, 1e-5);
        EXPECT_NEAR(back.b, color.b, 1e-5);
        EXPECT_EQ(back.a, color.a);
    }
    auto white = RGBAColor { 1, 1, 1, 1 }.oklab();
    EXPECT_NEAR(white.L, 1, 1e-6);
    EXPECT_NEAR(white.a, 0, 1e-6);

    RGBAColor outside = RGBAColor::fromOKLab({ 0.7, 0.4, -0.4 }, 3);
    for (double component : { outside.r, outside.g, outside.b }) {
        EXPECT_GE(component, 0);
        EXPECT_LE(component, 1);
    }
    EXPECT_EQ(outside.a, 1);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(RGBAColor::fromOKLab({ nan, 0, 0 }, nan), (RGBAColor { 0, 0, 0, 0 }));
}

TEST(RGBAColor, FiniteOnlyWhenEveryComponentIs)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    EXPECT_TRUE((RGBAColor { 1.5, -2, 0, 7 }).isFinite());
    for (int component = 0; component < 4; ++component) {
        for (const double bad : { nan, infinity, -infinity }) {
            SCOPED_TRACE(testing::Message() << "component " << component << " " << bad);
            RGBAColor color { 0.5, 0.5, 0.5, 0.5 };
            (component == 0 ? color.r : component == 1 ? color.g : component == 2 ? color.b : color.a) = bad;
            EXPECT_FALSE(color.isFinite());
        }
    }
}

}
