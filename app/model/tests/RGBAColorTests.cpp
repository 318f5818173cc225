#include "app/model/RGBAColor.h"
#include "app/model/tests/ModelTestSupport.h"

#include <limits>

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
        auto error = codingFailure([&] { RGBAColor::decode(parseJson(testCase.text), { "textColor" }); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), testCase.kind);
        EXPECT_EQ(error->codingPath(), (CodingPath { "textColor", testCase.key }));
    }
}
