#include "app/model/tests/ModelTestSupport.h"
#include "app/model/timeline/ZoomSpan.h"

#include <limits>

namespace zoomSpanTests {

using namespace kestrovane;

namespace {

constexpr const char* spanId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// A span with the required members and whatever `extra` adds or replaces.
nlohmann::json spanJson(const char* extra = "{}")
{
    auto json = parseJson(std::string(R"({"id": ")") + spanId
        + R"(", "startTime": 1.5, "endTime": 4, "zoomLevel": 2, "mode": "auto", "instantAnimation": false})");
    json.update(parseJson(extra));
    return json;
}

ZoomSpan spanFrom(const char* extra)
{
    return ZoomSpan::decode(spanJson(extra), { "zoomSpans", "Index 0" });
}

}

TEST(ZoomSpan, ReadsAndWritesAFullSpan)
{
    const char* extra = R"({"manualCenter": [0.25, 0.75], "clickTargets": [{"timestamp": 2, "x": 0.1, "y": 1.2}],
        "focusRegions": [{"timestamp": 2.5, "centerX": 0.5, "centerY": 0.4, "width": 0.3, "height": 0.2}],
        "cameraKeyframes": [{"timestamp": 1.5, "centerX": 0.5, "centerY": 0.5, "scale": 1}],
        "followPathSamples": [{"timestamp": 1.6, "centerX": 0.4, "centerY": 0.6, "scale": 2}, {"timestamp": 1.7, "centerX": -0.1, "centerY": 0.6, "scale": 2}],
        "cameraPlanVersion": 29, "cameraPlanSource": "generated"})";
    auto span = spanFrom(extra);
    EXPECT_EQ(span.id.string(), spanId);
    EXPECT_EQ(span.mode, ZoomMode::automatic);
    EXPECT_EQ(span.manualCenter, (Point { 0.25, 0.75 }));
    ASSERT_TRUE(span.clickTargets);
    EXPECT_EQ(span.clickTargets->front(), (ClickTarget { 2, 0.1, 1.2 }));
    EXPECT_EQ(span.focusRegions->front(), (FocusRegion { 2.5, 0.5, 0.4, 0.3, 0.2 }));
    EXPECT_EQ(span.followPathSamples->size(), 2u);
    EXPECT_EQ(span.cameraPlanVersion, 29);
    EXPECT_EQ(span.cameraPlanSource(), CameraPlanSource::generated);
    EXPECT_FALSE(span.hasUnknownCameraBehavior());

    auto written = ZoomSpan::encode(span);
    EXPECT_EQ(written, spanJson(extra));
    EXPECT_EQ(written.size(), 13u);
    EXPECT_EQ(ZoomSpan::decode(written), span);
}

TEST(ZoomSpan, AbsentAndEmptyListsStayApart)
{
    auto without = spanFrom("{}");
    auto empty = spanFrom(R"({"clickTargets": [], "followPathSamples": null})");
    EXPECT_EQ(without.clickTargets, std::nullopt);
    EXPECT_EQ(empty.clickTargets, std::vector<ClickTarget> {});
    EXPECT_EQ(empty.followPathSamples, std::nullopt);
    EXPECT_NE(without, empty);
    EXPECT_FALSE(ZoomSpan::encode(without).contains("clickTargets"));
    EXPECT_EQ(ZoomSpan::encode(empty)["clickTargets"], nlohmann::json::array());
    EXPECT_FALSE(ZoomSpan::encode(empty).contains("followPathSamples"));
    EXPECT_FALSE(ZoomSpan::encode(without).contains("cameraPlanSource"));
    EXPECT_EQ(spanFrom(R"({"cameraPlanSource": null})"), without);
}

TEST(ZoomSpan, AnUnknownModeReadsAsManualAndReturnsWhileManual)
{
    auto span = spanFrom(R"({"mode": "orbit"})");
    EXPECT_EQ(span.mode, ZoomMode::manual);
    EXPECT_TRUE(span.hasUnknownCameraBehavior());
    EXPECT_EQ(ZoomSpan::encode(span)["mode"], "orbit");

    span.mode = ZoomMode::automatic;
    EXPECT_FALSE(span.hasUnknownCameraBehavior());
    EXPECT_EQ(ZoomSpan::encode(span)["mode"], "auto");

    span.mode = ZoomMode::manual;
    EXPECT_TRUE(span.hasUnknownCameraBehavior());
    EXPECT_EQ(ZoomSpan::encode(span)["mode"], "orbit");
}

TEST(ZoomSpan, ChangingThePlanSourceForgetsAnUnknownOne)
{
    auto span = spanFrom(R"({"cameraPlanSource": "sculpted"})");
    EXPECT_EQ(span.cameraPlanSource(), CameraPlanSource::authored);
    EXPECT_TRUE(span.hasUnknownCameraBehavior());
    EXPECT_EQ(ZoomSpan::encode(span)["cameraPlanSource"], "sculpted");

    span.setCameraPlanSource(CameraPlanSource::authored);
    EXPECT_EQ(ZoomSpan::encode(span)["cameraPlanSource"], "sculpted");

    span.setCameraPlanSource(CameraPlanSource::generated);
    span.setCameraPlanSource(CameraPlanSource::authored);
    EXPECT_FALSE(span.hasUnknownCameraBehavior());
    EXPECT_EQ(ZoomSpan::encode(span)["cameraPlanSource"], "authored");

    auto cleared = spanFrom(R"({"cameraPlanSource": "sculpted"})");
    cleared.setCameraPlanSource(std::nullopt);
    EXPECT_TRUE(cleared.unknownRawValues.empty());
    EXPECT_FALSE(ZoomSpan::encode(cleared).contains("cameraPlanSource"));
}

TEST(ZoomSpan, UnknownBehaviourFollowsTheRememberedFallbacks)
{
    struct Case {
        const char* name;
        std::optional<CameraPlanSource> source;
        PersistedEnumRawValue remembered;
        bool expected;
    };
    const Case cases[] = {
        { "absent source, entry without fallback", std::nullopt, { "future", std::nullopt, std::nullopt }, true },
        { "absent source, entry with fallback", std::nullopt, { "future", "authored", std::nullopt }, false },
        { "source equal to the fallback", CameraPlanSource::authored, { "future", "authored", std::nullopt }, true },
        { "source differing from the fallback", CameraPlanSource::generated, { "future", "authored", std::nullopt }, false },
        { "present source, entry without fallback", CameraPlanSource::authored, { "future", std::nullopt, std::nullopt }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ZoomSpan span;
        span.setCameraPlanSource(testCase.source);
        span.unknownRawValues["cameraPlanSource"] = testCase.remembered;
        EXPECT_EQ(span.hasUnknownCameraBehavior(), testCase.expected);
    }

    ZoomSpan modeWithoutFallback;
    modeWithoutFallback.mode = ZoomMode::manual;
    modeWithoutFallback.unknownRawValues["mode"] = { "orbit", std::nullopt, std::nullopt };
    EXPECT_FALSE(modeWithoutFallback.hasUnknownCameraBehavior());

    // Only an entry without a fallback makes an absent source write its string.
    ZoomSpan absent;
    absent.unknownRawValues["cameraPlanSource"] = { "future", std::nullopt, std::nullopt };
    EXPECT_EQ(ZoomSpan::encode(absent)["cameraPlanSource"], "future");
}

TEST(ZoomSpan, SpansDifferingOnlyInARememberedValueAreUnequal)
{
    auto plain = spanFrom(R"({"mode": "manual"})");
    auto remembered = spanFrom(R"({"mode": "orbit"})");
    EXPECT_EQ(plain.mode, remembered.mode);
    EXPECT_NE(plain, remembered);
    EXPECT_EQ(plain, spanFrom(R"({"mode": "manual", "somethingNew": [1, 2]})"));
}

TEST(ZoomSpan, BadMembersFailNamingTheKey)
{
    auto without = [](const char* key) { return withoutKey(spanJson(), key); };
    const CodingPath span { "zoomSpans", "Index 0" };
    auto at = [&](std::initializer_list<std::string> rest) { return pathBelow(span, rest); };
    const JsonFailureCase cases[] = {
        { "no instantAnimation", without("instantAnimation"), CodingError::Kind::keyNotFound, at({ "instantAnimation" }) },
        { "no mode", without("mode"), CodingError::Kind::keyNotFound, at({ "mode" }) },
        { "null zoomLevel", spanJson(R"({"zoomLevel": null})"), CodingError::Kind::valueNotFound, at({ "zoomLevel" }) },
        { "numeric mode", spanJson(R"({"mode": 1})"), CodingError::Kind::typeMismatch, at({ "mode" }) },
        { "numeric plan source", spanJson(R"({"cameraPlanSource": 3})"), CodingError::Kind::typeMismatch, at({ "cameraPlanSource" }) },
        { "fractional plan version", spanJson(R"({"cameraPlanVersion": 29.5})"), CodingError::Kind::dataCorrupted, at({ "cameraPlanVersion" }) },
        { "huge plan version", spanJson(R"({"cameraPlanVersion": 9223372036854775808})"), CodingError::Kind::dataCorrupted, at({ "cameraPlanVersion" }) },
        { "centre as an object", spanJson(R"({"manualCenter": {"x": 0.5, "y": 0.5}})"), CodingError::Kind::typeMismatch, at({ "manualCenter" }) },
        { "centre of three numbers", spanJson(R"({"manualCenter": [0.5, 0.5, 1]})"), CodingError::Kind::dataCorrupted, at({ "manualCenter" }) },
        { "click without y", spanJson(R"({"clickTargets": [{"timestamp": 1, "x": 0}]})"), CodingError::Kind::keyNotFound, at({ "clickTargets", "Index 0", "y" }) },
        { "keyframe scale as text", spanJson(R"({"cameraKeyframes": [{"timestamp": 1, "centerX": 0, "centerY": 0, "scale": "2"}]})"),
            CodingError::Kind::typeMismatch, at({ "cameraKeyframes", "Index 0", "scale" }) },
        { "bad id", spanJson(R"({"id": "not-an-id"})"), CodingError::Kind::dataCorrupted, at({ "id" }) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectCodingFailure([&] { ZoomSpan::decode(testCase.json, span); }, testCase.kind, testCase.path);
    }
}

TEST(ZoomSpan, WritingANonFiniteNumberFailsNamingIt)
{
    auto span = spanFrom(R"({"manualCenter": [0.5, 0.5], "focusRegions": [{"timestamp": 2, "centerX": 0.5, "centerY": 0.4, "width": 0.3, "height": 0.2}]})");
    auto badCentre = span;
    badCentre.manualCenter->y = std::numeric_limits<double>::quiet_NaN();
    expectCodingFailure([&] { ZoomSpan::encode(badCentre, { "zoomSpans", "Index 2" }); }, CodingError::Kind::invalidValue,
        { "zoomSpans", "Index 2", "manualCenter", "Index 1" });

    auto badRegion = span;
    badRegion.focusRegions->front().width = std::numeric_limits<double>::infinity();
    expectCodingFailure([&] { ZoomSpan::encode(badRegion); }, CodingError::Kind::invalidValue, { "focusRegions", "Index 0", "width" });
}

}
