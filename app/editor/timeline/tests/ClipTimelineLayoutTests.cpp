#include "app/editor/timeline/ClipTimelineLayout.h"

#include "app/model/tests/ProjectTestSupport.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace clipTimelineLayoutTests {

using namespace kestrovane;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

struct ClipValues {
    double startTime = 0;
    double endTime = 0;
    double sourceStart = 0;
    double sourceEnd = 0;
    double availableStart = 0;
    double availableEnd = 0;
    double speedMultiplier = 1;
};

// Each clip gets an identifier derived from its position, so that expected lists can be written with the
// same identifiers as the input.
Clip clipNumbered(std::uint8_t number, const ClipValues& values)
{
    Uuid::Bytes bytes {};
    bytes[15] = number;
    Clip clip;
    clip.id = Uuid(bytes);
    clip.startTime = values.startTime;
    clip.endTime = values.endTime;
    clip.sourceStart = values.sourceStart;
    clip.sourceEnd = values.sourceEnd;
    clip.availableStart = values.availableStart;
    clip.availableEnd = values.availableEnd;
    clip.speedMultiplier = values.speedMultiplier;
    return clip;
}

std::vector<Clip> clipList(const std::vector<ClipValues>& values)
{
    std::vector<Clip> clips;
    for (std::size_t index = 0; index < values.size(); ++index)
        clips.push_back(clipNumbered(static_cast<std::uint8_t>(index + 1), values[index]));
    return clips;
}

// Clips laid out at 0–3 and 3–4.
std::vector<Clip> threeAndOneSecondClips()
{
    return clipList({
        { .startTime = 0, .endTime = 3, .sourceStart = 2, .sourceEnd = 5, .availableEnd = 20 },
        { .startTime = 3, .endTime = 4, .sourceStart = 10, .sourceEnd = 11, .availableEnd = 20 },
    });
}

}

TEST(ClipTimelineLayout, LayoutPutsClipsEndToEndAtTheirSourceLengths)
{
    struct Case {
        std::string name;
        std::vector<ClipValues> clips;
        std::vector<ClipValues> expected;
    };
    const std::vector<Case> cases = {
        { "speeds do not shorten or lengthen a clip",
            { { .startTime = 7, .endTime = 9, .sourceStart = 2, .sourceEnd = 5, .availableEnd = 20, .speedMultiplier = 2 },
                { .startTime = 0, .endTime = 0, .sourceStart = 10, .sourceEnd = 11, .availableEnd = 20, .speedMultiplier = 8 },
                { .startTime = 1, .endTime = 2, .sourceStart = 0, .sourceEnd = 4, .availableEnd = 20, .speedMultiplier = 1.5 } },
            { { .startTime = 0, .endTime = 3, .sourceStart = 2, .sourceEnd = 5, .availableEnd = 20, .speedMultiplier = 2 },
                { .startTime = 3, .endTime = 4, .sourceStart = 10, .sourceEnd = 11, .availableEnd = 20, .speedMultiplier = 8 },
                { .startTime = 4, .endTime = 8, .sourceStart = 0, .sourceEnd = 4, .availableEnd = 20, .speedMultiplier = 1.5 } } },
        { "a list already laid out stays as it is",
            { { .startTime = 0, .endTime = 3, .sourceStart = 2, .sourceEnd = 5, .availableEnd = 20 },
                { .startTime = 3, .endTime = 4, .sourceStart = 10, .sourceEnd = 11, .availableEnd = 20 } },
            { { .startTime = 0, .endTime = 3, .sourceStart = 2, .sourceEnd = 5, .availableEnd = 20 },
                { .startTime = 3, .endTime = 4, .sourceStart = 10, .sourceEnd = 11, .availableEnd = 20 } } },
        { "a negative source length is kept and moves the next clip back",
            { { .startTime = 0, .endTime = 0, .sourceStart = 5, .sourceEnd = 3, .availableEnd = 20 },
                { .startTime = 0, .endTime = 0, .sourceStart = 6, .sourceEnd = 10, .availableEnd = 20 } },
            { { .startTime = 0, .endTime = -2, .sourceStart = 5, .sourceEnd = 3, .availableEnd = 20 },
                { .startTime = -2, .endTime = 2, .sourceStart = 6, .sourceEnd = 10, .availableEnd = 20 } } },
        { "an empty clip takes no time",
            { { .startTime = 5, .endTime = 6, .sourceStart = 4, .sourceEnd = 4, .availableEnd = 20 },
                { .startTime = 6, .endTime = 7, .sourceStart = 4, .sourceEnd = 5, .availableEnd = 20 } },
            { { .startTime = 0, .endTime = 0, .sourceStart = 4, .sourceEnd = 4, .availableEnd = 20 },
                { .startTime = 0, .endTime = 1, .sourceStart = 4, .sourceEnd = 5, .availableEnd = 20 } } },
        { "an empty list stays empty", {}, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto clips = clipList(testCase.clips);
        ClipTimelineLayout::normalizeTimelinePositions(clips);
        EXPECT_EQ(clips, clipList(testCase.expected));
    }
}

TEST(ClipTimelineLayout, LayoutOfAProjectLaysOutItsClips)
{
    TestPreferences preferences;
    auto project = makeProject(preferences.defaults);
    project.clips = clipList({
        { .startTime = 4, .endTime = 5, .sourceStart = 2, .sourceEnd = 5, .availableEnd = 20, .speedMultiplier = 2 },
        { .startTime = 9, .endTime = 9, .sourceStart = 10, .sourceEnd = 11, .availableEnd = 20 },
    });
    ClipTimelineLayout::normalizeTimelinePositions(project);
    EXPECT_EQ(project.clips, clipList({
        { .startTime = 0, .endTime = 3, .sourceStart = 2, .sourceEnd = 5, .availableEnd = 20, .speedMultiplier = 2 },
        { .startTime = 3, .endTime = 4, .sourceStart = 10, .sourceEnd = 11, .availableEnd = 20 },
    }));
}

TEST(ClipTimelineLayout, ClipUnderATimelineTime)
{
    struct Case {
        std::string name;
        std::vector<Clip> clips;
        double time;
        bool includingFinalEnd;
        std::optional<std::size_t> expected;
    };
    const auto laidOut = threeAndOneSecondClips();
    const auto withGap = clipList({
        { .startTime = 0, .endTime = 1, .sourceStart = 0, .sourceEnd = 1, .availableEnd = 20 },
        { .startTime = 2, .endTime = 3, .sourceStart = 5, .sourceEnd = 6, .availableEnd = 20 },
    });
    const auto overlapping = clipList({
        { .startTime = 0, .endTime = 4, .sourceStart = 0, .sourceEnd = 4, .availableEnd = 20 },
        { .startTime = 2, .endTime = 6, .sourceStart = 4, .sourceEnd = 8, .availableEnd = 20 },
    });
    const std::vector<Case> cases = {
        { "the timeline's start is the first clip", laidOut, 0, false, 0 },
        { "inside the first clip", laidOut, 1.5, false, 0 },
        { "a boundary belongs to the later clip", laidOut, 3, false, 1 },
        { "just before the end is the last clip", laidOut, 3.999, false, 1 },
        { "the timeline's end is no clip", laidOut, 4, false, std::nullopt },
        { "the timeline's end is the last clip when admitted", laidOut, 4, true, 1 },
        { "past the end is no clip even when the end is admitted", laidOut, 4.5, true, std::nullopt },
        { "a negative time is no clip", laidOut, -0.5, false, std::nullopt },
        { "a negative time is no clip when the end is admitted", laidOut, -0.5, true, std::nullopt },
        { "not a number is no clip", laidOut, notANumber, false, std::nullopt },
        { "not a number is no clip when the end is admitted", laidOut, notANumber, true, std::nullopt },
        { "infinity is no clip", laidOut, infinity, true, std::nullopt },
        { "a gap between clips is no clip", withGap, 1.5, false, std::nullopt },
        { "where clips overlap the first in the list wins", overlapping, 3, false, 0 },
        { "an empty list has no clip at 0", {}, 0, false, std::nullopt },
        { "an empty list has no clip at 0 when the end is admitted", {}, 0, true, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ClipTimelineLayout::clipIndexAtTimelineTime(testCase.clips, testCase.time, testCase.includingFinalEnd),
            testCase.expected);
    }
}

TEST(ClipTimelineLayout, ReconcilingFitsTheClipsToTheRealDuration)
{
    struct Case {
        std::string name;
        std::vector<ClipValues> clips;
        double duration;
        std::vector<ClipValues> expected;
        bool changed;
    };
    const ClipValues untrimmedTenSeconds { .startTime = 0, .endTime = 10, .sourceStart = 0, .sourceEnd = 10, .availableEnd = 10 };
    const ClipValues untrimmedThreeSeconds { .startTime = 0, .endTime = 3, .sourceStart = 0, .sourceEnd = 3, .availableEnd = 3 };
    const ClipValues endsAtZero {};
    const ClipValues trimmedAtStart { .startTime = 0, .endTime = 9, .sourceStart = 1, .sourceEnd = 10, .availableEnd = 10, .speedMultiplier = 2 };
    auto withEnds = [](ClipValues values, double end) {
        values.sourceEnd = end;
        values.availableEnd = end;
        return values;
    };
    const std::vector<Case> cases = {
        { "an untrimmed clip adopts a duration up to 20 % longer",
            { untrimmedTenSeconds }, 11.5, { withEnds(untrimmedTenSeconds, 11.5) }, true },
        { "an untrimmed clip keeps its ends for a duration more than 20 % longer",
            { untrimmedTenSeconds }, 13, { untrimmedTenSeconds }, false },
        { "an untrimmed clip adopts a shorter duration",
            { untrimmedTenSeconds }, 9, { withEnds(untrimmedTenSeconds, 9) }, true },
        { "a short untrimmed clip may grow by a whole second",
            { untrimmedThreeSeconds }, 3.9, { withEnds(untrimmedThreeSeconds, 3.9) }, true },
        { "a short untrimmed clip grows by no more than a second",
            { untrimmedThreeSeconds }, 4.1, { untrimmedThreeSeconds }, false },
        { "an untrimmed clip ignores a slightly longer duration",
            { untrimmedTenSeconds }, 10.04, { untrimmedTenSeconds }, false },
        { "an untrimmed clip ignores a slightly shorter duration",
            { untrimmedTenSeconds }, 9.96, { untrimmedTenSeconds }, false },
        { "a clip ending at 0 adopts a duration just above the tolerance",
            { endsAtZero }, 0.06, { withEnds(endsAtZero, 0.06) }, true },
        { "a clip ending at 0 adopts a long duration",
            { endsAtZero }, 500, { withEnds(endsAtZero, 500) }, true },
        { "a clip trimmed at its start is cut back to a shorter duration and stays",
            { trimmedAtStart }, 8, { withEnds(trimmedAtStart, 8) }, true },
        { "a clip trimmed at its start is not lengthened",
            { trimmedAtStart }, 12, { trimmedAtStart }, false },
        { "a clip past the duration is removed once the one before is cut back",
            { { .startTime = 0, .endTime = 9, .sourceStart = 0, .sourceEnd = 9, .availableEnd = 20 },
                { .startTime = 9, .endTime = 20, .sourceStart = 9, .sourceEnd = 20, .availableEnd = 20 } },
            8, { { .startTime = 0, .endTime = 9, .sourceStart = 0, .sourceEnd = 8, .availableEnd = 8 } }, true },
        { "only the end that runs past the duration is cut back",
            { { .startTime = 0, .endTime = 3, .sourceStart = 0, .sourceEnd = 3, .availableEnd = 20 },
                { .startTime = 3, .endTime = 5, .sourceStart = 4, .sourceEnd = 6, .availableEnd = 20 } },
            10, { { .startTime = 0, .endTime = 3, .sourceStart = 0, .sourceEnd = 3, .availableEnd = 10 },
                { .startTime = 3, .endTime = 5, .sourceStart = 4, .sourceEnd = 6, .availableEnd = 10 } }, true },
        { "ends within the tolerance past the duration change nothing",
            { { .startTime = 0, .endTime = 3, .sourceStart = 0, .sourceEnd = 3, .availableEnd = 5.04 },
                { .startTime = 3, .endTime = 5.04, .sourceStart = 3, .sourceEnd = 5.04, .availableEnd = 5.04 } },
            5, { { .startTime = 0, .endTime = 3, .sourceStart = 0, .sourceEnd = 3, .availableEnd = 5.04 },
                { .startTime = 3, .endTime = 5.04, .sourceStart = 3, .sourceEnd = 5.04, .availableEnd = 5.04 } }, false },
        { "an empty clip is removed even when nothing runs past the duration",
            { { .startTime = 0, .endTime = 3, .sourceStart = 0, .sourceEnd = 3, .availableEnd = 5 },
                { .startTime = 3, .endTime = 3, .sourceStart = 3, .sourceEnd = 3, .availableEnd = 5 } },
            5, { { .startTime = 0, .endTime = 3, .sourceStart = 0, .sourceEnd = 3, .availableEnd = 5 } }, true },
        { "an empty list stays empty", {}, 5, {}, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto [clips, changed] = ClipTimelineLayout::reconciledClips(clipList(testCase.clips), testCase.duration);
        EXPECT_EQ(clips, clipList(testCase.expected));
        EXPECT_EQ(changed, testCase.changed);
    }
}

TEST(ClipTimelineLayout, ReconcilingReplacesAnEditWithNothingLeftByTheWholeMedia)
{
    struct Case {
        std::string name;
        std::vector<ClipValues> clips;
        double duration;
    };
    const std::vector<Case> cases = {
        { "clips that all begin at or after the duration",
            { { .startTime = 0, .endTime = 2, .sourceStart = 8, .sourceEnd = 10, .availableEnd = 20, .speedMultiplier = 2 },
                { .startTime = 2, .endTime = 5, .sourceStart = 12, .sourceEnd = 15, .availableStart = 10, .availableEnd = 20, .speedMultiplier = 4 } },
            8 },
        // Too close to its end of 0 to be adopted, so the clip stays empty.
        { "a clip ending at 0 with a duration within the tolerance", { {} }, 0.05 },
        { "a lone clip left empty", { { .startTime = 0, .endTime = 0, .sourceStart = 4, .sourceEnd = 4, .availableEnd = 4 } }, 6 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto input = clipList(testCase.clips);
        auto [clips, changed] = ClipTimelineLayout::reconciledClips(input, testCase.duration);
        EXPECT_TRUE(changed);
        ASSERT_EQ(clips.size(), 1u);
        const auto& whole = clips.front();
        EXPECT_NE(whole.id, Uuid());
        for (const auto& clip : input)
            EXPECT_NE(whole.id, clip.id);
        Clip expected = clipNumbered(0, { .startTime = 0, .endTime = testCase.duration, .sourceStart = 0,
            .sourceEnd = testCase.duration, .availableStart = 0, .availableEnd = testCase.duration, .speedMultiplier = 1 });
        expected.id = whole.id;
        EXPECT_EQ(whole, expected);
    }
}

TEST(ClipTimelineLayout, ReconcilingWithoutAUsableDurationChangesNothing)
{
    const auto clips = clipList({
        { .startTime = 0, .endTime = 10, .sourceStart = 0, .sourceEnd = 10, .availableEnd = 10 },
        { .startTime = 10, .endTime = 10, .sourceStart = 10, .sourceEnd = 10, .availableEnd = 10 },
    });
    struct Case {
        std::string name;
        std::optional<double> duration;
    };
    const std::vector<Case> cases = {
        { "absent", std::nullopt },
        { "zero", 0 },
        { "negative", -3 },
        { "not a number", notANumber },
        { "infinite", infinity },
        { "negative infinity", -infinity },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto [reconciled, changed] = ClipTimelineLayout::reconciledClips(clips, testCase.duration);
        EXPECT_EQ(reconciled, clips);
        EXPECT_FALSE(changed);
    }
}

}
