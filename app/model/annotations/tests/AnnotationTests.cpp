#include "app/model/annotations/Annotation.h"
#include "app/model/tests/ModelTestSupport.h"

#include <limits>

namespace annotationTests {

using namespace kestrovane;

namespace {

constexpr const char* annotationId = "0B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10";
constexpr const char* clipId = "5D1C7A2E-0F3B-4C6D-8E9F-A1B2C3D4E5F6";

nlohmann::json annotationJson(const char* kind, const char* extra = "{}")
{
    auto json = parseJson(std::string(R"({"id": ")") + annotationId + R"(", "color": {"r": 1, "g": 0, "b": 0, "a": 1}, "lineWidth": 0.004})");
    json["kind"] = parseJson(kind);
    json.update(parseJson(extra));
    return json;
}

Annotation annotationFrom(const char* kind, const char* extra = "{}")
{
    return Annotation::decode(annotationJson(kind, extra), { "annotations", "Index 0" });
}

}

TEST(Annotation, EveryKindRoundTrips)
{
    struct Case {
        const char* kind;
        std::size_t index;
    };
    const Case cases[] = {
        { R"({"text": {"content": "Click here", "position": [0.1, 0.2], "fontSize": 0.05}})", 0 },
        { R"({"number": {"value": -3, "position": [0.5, 0.5], "size": 0.034}})", 1 },
        { R"({"arrow": {"start": [0.1, 0.2], "end": [0.45, 0.6]}})", 2 },
        { R"({"rectangle": {"start": [0.1, 0.2], "end": [0.45, 0.6]}})", 3 },
        { R"({"roundedRectangle": {"start": [0.9, 0.9], "end": [0.1, 0.1]}})", 4 },
        { R"({"ellipse": {"start": [0, 0], "end": [1, 1]}})", 5 },
        { R"({"line": {"start": [-0.5, 0.2], "end": [1.5, 0.6]}})", 6 },
        { R"({"highlight": {"start": [0.1, 0.2], "end": [0.45, 0.6]}})", 7 },
        { R"({"loupe": {"start": [0.1, 0.2], "end": [0.3, 0.4], "magnification": 2}})", 8 },
        { R"({"freehand": {"points": [[0.1, 0.1], [0.2, 0.15], [0.3, 0.1]]}})", 9 },
        { R"({"freehand": {"points": []}})", 9 },
        { R"({"mosaic": {"start": [0.1, 0.2], "end": [0.45, 0.6]}})", 10 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.kind);
        auto annotation = annotationFrom(testCase.kind);
        EXPECT_EQ(annotation.kind.index(), testCase.index);
        auto written = Annotation::encode(annotation);
        EXPECT_EQ(written, annotationJson(testCase.kind, R"({"textBackground": true})"));
        EXPECT_EQ(Annotation::decode(written), annotation);
    }
    auto rectangle = std::get<Annotation::Rectangle>(annotationFrom(R"({"rectangle": {"start": [0.1, 0.2], "end": [0.45, 0.6]}})").kind);
    EXPECT_EQ(rectangle.start, (Point { 0.1, 0.2 }));
    EXPECT_EQ(rectangle.end, (Point { 0.45, 0.6 }));
}

TEST(Annotation, TextBackgroundDefaultsToTrueAndTimingToNone)
{
    const char* kind = R"({"line": {"start": [0, 0], "end": [1, 1]}})";
    EXPECT_TRUE(annotationFrom(kind).textBackground);
    EXPECT_TRUE(annotationFrom(kind, R"({"textBackground": null})").textBackground);
    EXPECT_FALSE(annotationFrom(kind, R"({"textBackground": false})").textBackground);
    auto untimed = annotationFrom(kind, R"({"videoTiming": null})");
    EXPECT_EQ(untimed.videoTiming, std::nullopt);
    EXPECT_FALSE(Annotation::encode(untimed).contains("videoTiming"));
}

TEST(Annotation, TimedAnnotationsCarryTheirTiming)
{
    std::string timing = std::string(R"({"videoTiming": {"clipID": ")") + clipId + R"(", "sourceStart": 2, "sourceEnd": 5.5, "entrance": "fade"}})";
    const char* kind = R"({"mosaic": {"start": [0.1, 0.2], "end": [0.45, 0.6]}})";
    auto annotation = annotationFrom(kind, timing.c_str());
    ASSERT_TRUE(annotation.videoTiming);
    EXPECT_EQ(annotation.videoTiming->clipID.string(), clipId);
    EXPECT_EQ(annotation.videoTiming->entrance, VideoAnnotationTiming::Entrance::fade);
    auto expected = annotationJson(kind, timing.c_str());
    expected["textBackground"] = true;
    EXPECT_EQ(Annotation::encode(annotation), expected);
}

TEST(Annotation, AKindNeedsExactlyOneRecognisedCase)
{
    const char* unreadable[] = {
        R"({"sparkle": {"start": [0, 0]}})",
        R"({"arrow": {"start": [0, 0], "end": [1, 1]}, "line": {"start": [0, 0], "end": [1, 1]}})",
        R"({})",
    };
    for (const char* kind : unreadable) {
        SCOPED_TRACE(kind);
        auto error = codingFailure([&] { annotationFrom(kind); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CodingError::Kind::typeMismatch);
        EXPECT_EQ(error->description(), "Invalid number of keys found, expected one.");
        EXPECT_EQ(error->codingPath(), (CodingPath { "annotations", "Index 0", "kind" }));
    }

    auto line = annotationFrom(R"({"line": {"start": [0, 0], "end": [1, 1], "curve": 3}, "sparkle": {}})");
    EXPECT_TRUE(std::holds_alternative<Annotation::Line>(line.kind));
    EXPECT_EQ(Annotation::encode(line)["kind"], parseJson(R"({"line": {"start": [0, 0], "end": [1, 1]}})"));
}

TEST(Annotation, BrokenMembersFailNamingThem)
{
    auto without = [](const char* key) { return withoutKey(annotationJson(R"({"line": {"start": [0, 0], "end": [1, 1]}})"), key); };
    const CodingPath at { "annotations", "Index 0" };
    auto path = [&](std::initializer_list<std::string> rest) { return pathBelow(at, rest); };
    const JsonFailureCase cases[] = {
        { "no colour", without("color"), CodingError::Kind::keyNotFound, path({ "color" }) },
        { "no kind", without("kind"), CodingError::Kind::keyNotFound, path({ "kind" }) },
        { "no line width", without("lineWidth"), CodingError::Kind::keyNotFound, path({ "lineWidth" }) },
        { "text without font size", annotationJson(R"({"text": {"content": "x", "position": [0, 0]}})"), CodingError::Kind::keyNotFound,
            path({ "kind", "text", "fontSize" }) },
        { "point as an object", annotationJson(R"({"arrow": {"start": {"x": 0, "y": 0}, "end": [1, 1]}})"), CodingError::Kind::typeMismatch,
            path({ "kind", "arrow", "start" }) },
        { "point of one number", annotationJson(R"({"arrow": {"start": [0], "end": [1, 1]}})"), CodingError::Kind::dataCorrupted,
            path({ "kind", "arrow", "start" }) },
        { "fractional badge", annotationJson(R"({"number": {"value": 1.5, "position": [0, 0], "size": 0.03}})"), CodingError::Kind::dataCorrupted,
            path({ "kind", "number", "value" }) },
        { "payload not an object", annotationJson(R"({"ellipse": [0, 0, 1, 1]})"), CodingError::Kind::typeMismatch, path({ "kind", "ellipse" }) },
        { "text background as text", annotationJson(R"({"line": {"start": [0, 0], "end": [1, 1]}})", R"({"textBackground": "yes"})"),
            CodingError::Kind::typeMismatch, path({ "textBackground" }) },
        { "timing without end", annotationJson(R"({"line": {"start": [0, 0], "end": [1, 1]}})",
                                    R"({"videoTiming": {"clipID": "5D1C7A2E-0F3B-4C6D-8E9F-A1B2C3D4E5F6", "sourceStart": 1}})"),
            CodingError::Kind::keyNotFound, path({ "videoTiming", "sourceEnd" }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectCodingFailure([&] { Annotation::decode(testCase.json, at); }, testCase.kind, testCase.path);
    }
}

TEST(Annotation, EqualityComparesValuesAndTextsByCanonicalEquivalence)
{
    auto composed = annotationFrom(R"({"text": {"content": "caf\u00e9", "position": [0.1, 0.2], "fontSize": 0.05}})");
    auto decomposed = annotationFrom(R"({"text": {"content": "cafe\u0301", "position": [0.1, 0.2], "fontSize": 0.05}})");
    EXPECT_EQ(composed, decomposed);
    EXPECT_NE(composed, annotationFrom(R"({"text": {"content": "CAF\u00c9", "position": [0.1, 0.2], "fontSize": 0.05}})"));

    auto other = composed;
    other.id = Uuid::random();
    EXPECT_NE(composed, other);

    auto negativeZero = annotationFrom(R"({"arrow": {"start": [-0.0, 0], "end": [1, 1]}})");
    EXPECT_EQ(negativeZero, annotationFrom(R"({"arrow": {"start": [0, 0], "end": [1, 1]}})"));

    auto notANumber = negativeZero;
    std::get<Annotation::Arrow>(notANumber.kind).end.x = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(notANumber, notANumber);
}

TEST(Annotation, WritingANonFiniteCoordinateFailsAndColoursAreNormalised)
{
    auto annotation = annotationFrom(R"({"freehand": {"points": [[0.1, 0.1], [0.2, 0.2]]}})");
    annotation.color = { 2, -1, std::numeric_limits<double>::quiet_NaN(), 0.5 };
    EXPECT_EQ(Annotation::encode(annotation)["color"], parseJson(R"({"r": 1, "g": 0, "b": 0, "a": 0.5})"));

    std::get<Annotation::Freehand>(annotation.kind).points[1].y = std::numeric_limits<double>::infinity();
    expectCodingFailure([&] { Annotation::encode(annotation, { "annotations", "Index 4" }); }, CodingError::Kind::invalidValue,
        { "annotations", "Index 4", "kind", "freehand", "points", "Index 1", "Index 1" });

    auto wide = annotationFrom(R"({"line": {"start": [0, 0], "end": [1, 1]}})");
    wide.lineWidth = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(codingFailure([&] { Annotation::encode(wide); }));
}

}
