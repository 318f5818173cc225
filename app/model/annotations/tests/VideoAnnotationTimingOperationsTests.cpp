#include "app/model/annotations/Annotation.h"
#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/model/tests/ModelTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <limits>

namespace videoAnnotationTimingOperationsTests {

using namespace kestrovane;

namespace {

using Range = VideoAnnotationTiming::DisplayRange;
using Entrance = VideoAnnotationTiming::Entrance;
using test::notANumber;
using test::infinity;

// A clip showing [sourceStart, sourceEnd] of media available over [availableStart, availableEnd].
Clip trimmedClip(double sourceStart, double sourceEnd, double availableStart, double availableEnd)
{
    Clip clip = testClip(sourceStart, sourceEnd);
    clip.availableStart = availableStart;
    clip.availableEnd = availableEnd;
    return clip;
}

template<typename Payload>
Annotation timedAnnotation(Payload kind, VideoAnnotationTiming videoTiming)
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = std::move(kind);
    annotation.videoTiming = videoTiming;
    return annotation;
}

Annotation untimedAnnotation()
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = Annotation::Arrow { { 0.1, 0.1 }, { 0.5, 0.5 } };
    return annotation;
}

std::vector<Uuid> identifiers(const std::vector<Annotation>& annotations)
{
    std::vector<Uuid> result;
    for (const Annotation& annotation : annotations)
        result.push_back(annotation.id);
    return result;
}

}

TEST(VideoAnnotationTimingOperations, OriginalDisplayRangeSeesTheUnclippedEndsThroughTheOuterPieces)
{
    struct Case {
        const char* name;
        VideoAnnotationTiming timing;
        std::vector<Clip> clips;
        std::optional<Range> expected;
    };
    const std::vector<Clip> twoClips { testClip(0, 10), testClip(20, 30, 2) };
    const Case cases[] = {
        { "start trimmed away", testTiming(0, 4), { trimmedClip(2, 10, 0, 10) }, Range { -2, 2 } },
        { "across a cut", testTiming(5, 25), twoClips, Range { 5, 12.5 } },
        { "end trimmed away at double speed", testTiming(22, 40), twoClips, Range { 11, 20 } },
        { "nothing shown", testTiming(12, 18), twoClips, std::nullopt },
        { "no clips", testTiming(0, 1), {}, std::nullopt },
        { "not usable", testTiming(notANumber, 1), twoClips, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto original = testCase.timing.originalDisplayRange(testCase.clips);
        EXPECT_EQ(original, testCase.expected);
        if (auto shown = testCase.timing.displayRange(testCase.clips)) {
            ASSERT_TRUE(original);
            EXPECT_LE(original->lowerBound, shown->lowerBound);
            EXPECT_GE(original->upperBound, shown->upperBound);
        }
    }
}

TEST(VideoAnnotationTimingOperations, TrimmedDisplayRangeIsCutToTheClip)
{
    EXPECT_EQ(testTiming(0, 4).displayRange({ trimmedClip(2, 10, 0, 10) }), (Range { 0, 2 }));
}

TEST(VideoAnnotationTimingOperations, TimingFromADisplayRangeGivesCutsToTheRightClip)
{
    const std::vector<Clip> speedClips { testClip(0, 10), testClip(20, 30, 2) };
    const std::vector<Clip> adjacent { testClip(0, 10), testClip(10, 20) };
    struct Case {
        const char* name;
        Range range;
        std::vector<Clip> clips;
        std::optional<double> start;
        std::optional<double> end;
        std::size_t anchor = 0;
    };
    const Case cases[] = {
        { "start on the cut belongs to the later clip", { 10, 12 }, speedClips, 20, 24, 1 },
        { "end on the cut belongs to the earlier clip", { 8, 10 }, speedClips, 8, 10, 0 },
        { "past the end of the timeline", { 15, 16 }, speedClips, std::nullopt, std::nullopt },
        { "adjacent media, start on the cut", { 10, 15 }, adjacent, 10, 15, 1 },
        { "adjacent media, end on the cut", { 0, 10 }, adjacent, 0, 10, 0 },
        { "within a hair of the cut", { 10 - 1e-10, 12 }, speedClips, 20, 24, 1 },
        { "before the timeline", { -5, 2 }, speedClips, 0, 2, 0 },
        { "end beyond the timeline", { 12, 40 }, speedClips, 24, 30, 1 },
        { "empty", { 3, 3 }, speedClips, std::nullopt, std::nullopt },
        { "reversed", { 4, 3 }, speedClips, std::nullopt, std::nullopt },
        { "not finite", { notANumber, 3 }, speedClips, std::nullopt, std::nullopt },
        { "endless", { 0, infinity }, speedClips, std::nullopt, std::nullopt },
        { "no clips", { 0, 1 }, {}, std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto result = VideoAnnotationTiming::fromDisplayRange(testCase.range, testCase.clips, Entrance::fade);
        ASSERT_EQ(result.has_value(), testCase.start.has_value());
        if (!result)
            continue;
        EXPECT_DOUBLE_EQ(result->sourceStart, *testCase.start);
        EXPECT_DOUBLE_EQ(result->sourceEnd, *testCase.end);
        EXPECT_EQ(result->clipID, testCase.clips[testCase.anchor].id);
        EXPECT_EQ(result->entrance, Entrance::fade);
        EXPECT_TRUE(result->unknownRawValues.empty());
    }
}

TEST(VideoAnnotationTimingOperations, ADisplayRangeRoundTripsThroughTheTiming)
{
    const std::vector<Clip> clips { testClip(0, 10), testClip(20, 30, 2), testClip(40, 44, 0.5) };
    const Range ranges[] = { { 1, 3 }, { 9, 14 }, { 12, 22 }, { 0, 23 } };
    for (const Range& range : ranges) {
        SCOPED_TRACE(range.lowerBound);
        auto made = VideoAnnotationTiming::fromDisplayRange(range, clips, Entrance::none);
        ASSERT_TRUE(made);
        auto shown = made->displayRange(clips);
        ASSERT_TRUE(shown);
        EXPECT_NEAR(shown->lowerBound, range.lowerBound, 1e-9);
        EXPECT_NEAR(shown->upperBound, range.upperBound, 1e-9);
    }
}

TEST(VideoAnnotationTimingOperations, ReachingTheTrimmedEdgesWidensOnlyAtTheTimelineEdges)
{
    const std::vector<Clip> one { trimmedClip(2, 10, 0, 12) };
    struct Case {
        const char* name;
        VideoAnnotationTiming timing;
        std::vector<Clip> clips;
        double start;
        double end;
    };
    const Case cases[] = {
        { "touches the start", testTiming(2, 5), one, 0, 5 },
        { "touches the end", testTiming(6, 10), one, 6, 12 },
        { "covers both", testTiming(1, 11), one, 0, 12 },
        { "inside", testTiming(3, 9), one, 3, 9 },
        { "before the first clip entirely", testTiming(-3, 2), one, -3, 2 },
        { "between two clips", testTiming(9, 21), { trimmedClip(2, 10, 0, 12), trimmedClip(20, 30, 18, 31) }, 9, 21 },
        { "no clips", testTiming(2, 5), {}, 2, 5 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoAnnotationTiming widened = testCase.timing.reachingTrimmedTimelineEdges(testCase.clips);
        EXPECT_EQ(widened.sourceStart, testCase.start);
        EXPECT_EQ(widened.sourceEnd, testCase.end);
    }
}

TEST(VideoAnnotationTimingOperations, DeletingTheOnlyClipDropsTimedAnnotationsOnItsMedia)
{
    Clip only = trimmedClip(2, 8, 0, 10);
    Annotation onMedia = timedAnnotation(Annotation::Line {}, testTiming(1, 3, only.id));
    Annotation onTrimmedMedia = timedAnnotation(Annotation::Line {}, testTiming(9, 9.5, only.id));
    Annotation elsewhere = timedAnnotation(Annotation::Line {}, testTiming(20, 30, only.id));
    Annotation untimed = untimedAnnotation();

    auto kept = VideoAnnotationTiming::annotationsAfterDeleting({ onMedia, untimed, onTrimmedMedia, elsewhere }, only, {});
    EXPECT_EQ(identifiers(kept), (std::vector<Uuid> { untimed.id, elsewhere.id }));
}

TEST(VideoAnnotationTimingOperations, DeletingAClipKeepsWhatARemainingClipStillShowsAndReanchorsIt)
{
    Clip first = testClip(0, 10);
    Clip deleted = testClip(10, 20);
    Clip repeat = trimmedClip(14, 16, 10, 20);
    Annotation sharedMedia = timedAnnotation(Annotation::Rectangle {}, testTiming(12, 13, deleted.id));
    Annotation onlyOnDeleted = timedAnnotation(Annotation::Rectangle {}, testTiming(10, 11, deleted.id));
    Annotation onFirst = timedAnnotation(Annotation::Rectangle {}, testTiming(2, 3, Uuid::random()));

    // The repeat clip's available media [10, 20] still holds both stretches on the deleted clip.
    auto kept = VideoAnnotationTiming::annotationsAfterDeleting({ sharedMedia, onFirst }, deleted, { first, repeat });
    ASSERT_EQ(identifiers(kept), (std::vector<Uuid> { sharedMedia.id, onFirst.id }));
    EXPECT_EQ(kept[1].videoTiming->clipID, first.id);
    // No remaining clip shows [12, 13], so its stale anchor stays.
    EXPECT_EQ(kept[0].videoTiming->clipID, deleted.id);

    auto withoutRepeat = VideoAnnotationTiming::annotationsAfterDeleting({ onlyOnDeleted, onFirst }, deleted, { first });
    EXPECT_EQ(identifiers(withoutRepeat), (std::vector<Uuid> { onFirst.id }));
}

TEST(VideoAnnotationTimingOperations, MediaGrowthExtendsOnlyMosaicsThatReachedTheOldEnd)
{
    Clip before = trimmedClip(0, 10, 0, 10);
    Clip after = before;
    after.availableEnd = 15;
    Annotation mosaicToEnd = timedAnnotation(Annotation::Mosaic {}, testTiming(4, 10, before.id));
    Annotation mosaicShort = timedAnnotation(Annotation::Mosaic {}, testTiming(4, 9, before.id));
    Annotation rectangleToEnd = timedAnnotation(Annotation::Rectangle {}, testTiming(4, 10, before.id));
    Annotation mosaicPastEnd = timedAnnotation(Annotation::Mosaic {}, testTiming(4, 20, before.id));
    Annotation untimedMosaic;
    untimedMosaic.kind = Annotation::Mosaic {};

    auto grown = VideoAnnotationTiming::annotationsFollowingGrownClips(
        { mosaicToEnd, mosaicShort, rectangleToEnd, mosaicPastEnd, untimedMosaic }, { before }, { after });
    ASSERT_EQ(grown.size(), 5u);
    EXPECT_EQ(grown[0].videoTiming->sourceEnd, 15);
    EXPECT_EQ(grown[1], mosaicShort);
    EXPECT_EQ(grown[2], rectangleToEnd);
    EXPECT_EQ(grown[3].videoTiming->sourceEnd, 20);
    EXPECT_EQ(grown[4], untimedMosaic);

    Clip shrunk = before;
    shrunk.availableEnd = 8;
    EXPECT_EQ(VideoAnnotationTiming::annotationsFollowingGrownClips({ mosaicToEnd }, { before }, { shrunk })[0], mosaicToEnd);
    EXPECT_EQ(VideoAnnotationTiming::annotationsFollowingGrownClips({ mosaicToEnd }, { before }, { testClip(0, 30) })[0], mosaicToEnd);
}

TEST(VideoAnnotationTimingOperations, TimelineDurationAddsEveryClipAtItsSpeed)
{
    EXPECT_EQ(VideoAnnotationTiming::timelineDuration({}), 0);
    EXPECT_EQ(VideoAnnotationTiming::timelineDuration({ testClip(0, 10), testClip(20, 30, 2), testClip(0, 1, 0) }), 15 + 10000);
}

TEST(VideoAnnotationTimingOperations, DuplicatePlacementPrefersAfterThenBeforeThenTheOffset)
{
    struct Case {
        const char* name;
        Range range;
        Range bounds;
        double offset;
        Range expected;
    };
    const Case cases[] = {
        { "after", { 2, 4 }, { 0, 10 }, 1, { 4, 6 } },
        { "before", { 8, 10 }, { 0, 10 }, 1, { 6, 8 } },
        { "whole bounds", { 0, 10 }, { 0, 10 }, 1, { 0, 10 } },
        { "offset pulled back inside", { 3, 8 }, { 0, 10 }, 1, { 4, 9 } },
        { "offset kept", { 3, 8 }, { 0, 10 }, 0.5, { 3.5, 8.5 } },
        { "longer than the bounds", { 0, 12 }, { 0, 10 }, 1, { 0, 12 } },
        { "within the tolerance after", { 2, 4.0000004 }, { 0, 6 }, 1, { 4.0000004, 6.0000008 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Range placed = VideoAnnotationTiming::duplicatePlacement(testCase.range, testCase.bounds, testCase.offset);
        EXPECT_DOUBLE_EQ(placed.lowerBound, testCase.expected.lowerBound);
        EXPECT_DOUBLE_EQ(placed.upperBound, testCase.expected.upperBound);
    }
}

}
