#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/tests/ModelTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <limits>

namespace videoAnnotationTimingTests {

using namespace kestrovane;

namespace {

using Range = VideoAnnotationTiming::DisplayRange;
using test::notANumber;
using test::infinity;

}

TEST(VideoAnnotationTiming, DisplayRangeIsTheHullOfWhatSurvivesTheCuts)
{
    const std::vector<Clip> clips { testClip(0, 10), testClip(20, 30, 2) };
    struct Case {
        const char* name;
        VideoAnnotationTiming timing;
        std::vector<Clip> clips;
        std::optional<Range> expected;
    };
    const std::vector<Clip> repeated { testClip(0, 10), testClip(0, 10) };
    const Case cases[] = {
        { "across a cut", testTiming(5, 25), clips, Range { 5, 12.5 } },
        { "inside the cut", testTiming(12, 18), clips, std::nullopt },
        { "touching a clip edge only", testTiming(10, 20), clips, std::nullopt },
        { "repeated media", testTiming(4, 6), repeated, Range { 4, 16 } },
        { "stalled clip", testTiming(0, 1), { testClip(0, 2, 0) }, Range { 0, 10000 } },
        { "no clips", testTiming(0, 1), {}, std::nullopt },
        { "reversed", testTiming(6, 4), clips, std::nullopt },
        { "empty", testTiming(4, 4), clips, std::nullopt },
        { "not a number", testTiming(notANumber, 4), clips, std::nullopt },
        { "endless", testTiming(0, infinity), clips, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.timing.displayRange(testCase.clips), testCase.expected);
    }
}

TEST(VideoAnnotationTiming, ReanchoringPicksTheFirstOverlappingClip)
{
    const std::vector<Clip> clips { testClip(20, 30), testClip(0, 10), testClip(5, 25) };
    Uuid stale = Uuid::random();
    std::vector<Annotation> annotations(4);
    annotations[0].videoTiming = testTiming(6, 8, stale);
    annotations[1].videoTiming = testTiming(22, 24, stale);
    annotations[2].videoTiming = testTiming(40, 50, stale);
    annotations[3].id = Uuid::random();

    auto result = VideoAnnotationTiming::reanchored(annotations, clips);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0].videoTiming->clipID, clips[1].id);
    EXPECT_EQ(result[1].videoTiming->clipID, clips[0].id);
    EXPECT_EQ(result[2].videoTiming->clipID, stale);
    EXPECT_EQ(result[3], annotations[3]);
    EXPECT_EQ(result[0].videoTiming->sourceStart, 6);
}

TEST(VideoAnnotationTiming, AnUnknownEntranceIsKeptWhileTheEntranceIsNone)
{
    auto json = parseJson(R"({"clipID": "5d1c7a2e-0f3b-4c6d-8e9f-a1b2c3d4e5f6", "sourceStart": 1, "sourceEnd": 2, "entrance": "spiral"})");
    auto read = VideoAnnotationTiming::decode(json);
    EXPECT_EQ(read.entrance, VideoAnnotationTiming::Entrance::none);
    EXPECT_EQ(read.unknownRawValues.at("entrance"), (PersistedEnumRawValue { "spiral", "none", std::nullopt }));
    auto written = VideoAnnotationTiming::encode(read);
    EXPECT_EQ(written["entrance"], "spiral");
    EXPECT_EQ(written["clipID"], "5D1C7A2E-0F3B-4C6D-8E9F-A1B2C3D4E5F6");
    EXPECT_EQ(written.size(), 4u);

    read.entrance = VideoAnnotationTiming::Entrance::fade;
    EXPECT_EQ(VideoAnnotationTiming::encode(read)["entrance"], "fade");
    read.entrance = VideoAnnotationTiming::Entrance::none;
    EXPECT_EQ(VideoAnnotationTiming::encode(read)["entrance"], "spiral");

    auto plain = VideoAnnotationTiming::decode(parseJson(R"({"clipID": "5D1C7A2E-0F3B-4C6D-8E9F-A1B2C3D4E5F6", "sourceStart": 1, "sourceEnd": 2})"));
    EXPECT_EQ(plain.entrance, VideoAnnotationTiming::Entrance::none);
    EXPECT_TRUE(plain.unknownRawValues.empty());
    EXPECT_EQ(VideoAnnotationTiming::encode(plain)["entrance"], "none");
    EXPECT_NE(plain, VideoAnnotationTiming::decode(json));
}

TEST(VideoAnnotationTiming, EntranceMustBeTextWhenPresent)
{
    expectCodingFailure([] {
        VideoAnnotationTiming::decode(parseJson(R"({"clipID": "5D1C7A2E-0F3B-4C6D-8E9F-A1B2C3D4E5F6", "sourceStart": 1, "sourceEnd": 2, "entrance": 1})"),
            { "videoTiming" });
    }, CodingError::Kind::typeMismatch, { "videoTiming", "entrance" });
}

TEST(VideoAnnotationTiming, AnEntranceOnItsOwnNeverFailsOnUnknownText)
{
    EXPECT_EQ(VideoAnnotationTiming::decodeEntrance(parseJson(R"("auto")")), VideoAnnotationTiming::Entrance::automatic);
    EXPECT_EQ(VideoAnnotationTiming::decodeEntrance(parseJson(R"("fade")")), VideoAnnotationTiming::Entrance::fade);
    EXPECT_EQ(VideoAnnotationTiming::decodeEntrance(parseJson(R"("Fade")")), VideoAnnotationTiming::Entrance::none);
    EXPECT_TRUE(codingFailure([] { VideoAnnotationTiming::decodeEntrance(parseJson("3")); }));
}

}
