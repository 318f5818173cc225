#include "app/model/annotations/VideoAnnotationTimingMigration.h"

#include "app/model/tests/ModelTestSupport.h"

namespace videoAnnotationTimingMigrationTests {

using namespace kestrovane;

namespace {

// A clip showing part of the media it may be trimmed within.
Clip clip(double availableStart, double availableEnd, double sourceStart, double sourceEnd)
{
    Clip result = testClip(sourceStart, sourceEnd);
    result.availableStart = availableStart;
    result.availableEnd = availableEnd;
    return result;
}

Annotation timed(const Clip& anchor, double start, double end)
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = Annotation::Rectangle { { 0.1, 0.1 }, { 0.4, 0.4 } };
    annotation.color = { 1, 0, 0, 1 };
    annotation.lineWidth = 0.005;
    annotation.videoTiming = VideoAnnotationTiming { anchor.id, start, end, VideoAnnotationTiming::Entrance::fade, {} };
    return annotation;
}

Annotation copyOn(const Annotation& original, const Clip& anchor)
{
    Annotation copy = original;
    copy.id = Uuid::random();
    copy.videoTiming->clipID = anchor.id;
    return copy;
}

Annotation untimed()
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = Annotation::Text { "Note", { 0.5, 0.5 }, 0.05 };
    return annotation;
}

std::vector<Uuid> idsOf(const std::vector<Annotation>& annotations)
{
    std::vector<Uuid> ids;
    for (const auto& annotation : annotations)
        ids.push_back(annotation.id);
    return ids;
}

}

TEST(VideoAnnotationTimingMigration, ListsWithoutTimedAnnotationsComeBackIdentical)
{
    const std::vector<Annotation> annotations { untimed(), untimed() };
    EXPECT_EQ(VideoAnnotationTimingMigration::migrated(annotations, {}), annotations);
    EXPECT_EQ(VideoAnnotationTimingMigration::migrated(annotations, { clip(0, 10, 0, 10) }), annotations);
    EXPECT_TRUE(VideoAnnotationTimingMigration::migrated({}, {}).empty());
}

TEST(VideoAnnotationTimingMigration, OrphanedTimingsAreDropped)
{
    Clip kept = clip(0, 10, 0, 10);
    Clip gone = clip(0, 10, 0, 10);
    auto note = untimed();
    auto orphan = timed(gone, 2, 4);
    auto anchored = timed(kept, 2, 4);
    auto result = VideoAnnotationTimingMigration::migrated({ orphan, note, anchored }, { kept });
    EXPECT_EQ(idsOf(result), (std::vector<Uuid> { note.id, anchored.id }));

    auto withoutClips = VideoAnnotationTimingMigration::migrated({ orphan, note, anchored }, {});
    EXPECT_EQ(idsOf(withoutClips), (std::vector<Uuid> { note.id }));
}

TEST(VideoAnnotationTimingMigration, CopiesStoredPerClipCollapseOntoTheFirstClip)
{
    Clip first = clip(0, 20, 0, 10);
    Clip second = clip(0, 20, 10, 20);
    auto onFirst = timed(first, 3, 6);
    auto onSecond = copyOn(onFirst, second);
    auto result = VideoAnnotationTimingMigration::migrated({ onSecond, onFirst }, { first, second });
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, onFirst.id);
    EXPECT_EQ(result[0].videoTiming->clipID, first.id);
    EXPECT_EQ(result[0].videoTiming->sourceStart, 3);
}

TEST(VideoAnnotationTimingMigration, TwoCopiesOnEachOfTwoClipsKeepBothOnTheFirst)
{
    Clip first = clip(0, 20, 0, 10);
    Clip second = clip(0, 20, 10, 20);
    auto a = timed(first, 3, 6);
    auto b = copyOn(a, first);
    auto c = copyOn(a, second);
    auto d = copyOn(a, second);
    auto result = VideoAnnotationTimingMigration::migrated({ c, a, d, b }, { first, second });
    EXPECT_EQ(idsOf(result), (std::vector<Uuid> { a.id, b.id }));
}

TEST(VideoAnnotationTimingMigration, UnevenCopiesAreNotCollapsedButConfined)
{
    Clip first = clip(0, 20, 0, 10);
    Clip second = clip(0, 20, 10, 20);
    Clip third = clip(0, 20, 0, 20);
    auto onFirst = timed(first, 3, 15);
    auto onSecond = copyOn(onFirst, second);
    auto result = VideoAnnotationTimingMigration::migrated({ onFirst, onSecond }, { first, second, third });
    // Counts over the overlapping clips are 1, 1 and 0, so both copies stay; every clip shows their media,
    // so each is confined to its anchor's available media (which here is all of it) and re-anchored.
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].videoTiming->clipID, first.id);
    EXPECT_EQ(result[1].videoTiming->clipID, first.id);
}

TEST(VideoAnnotationTimingMigration, CopiesThatDifferAreNeverCollapsed)
{
    Clip first = clip(0, 20, 0, 10);
    Clip second = clip(0, 20, 10, 20);
    auto original = timed(first, 3, 6);
    std::vector<Annotation> variants;
    variants.push_back(copyOn(original, second));
    variants.back().color.g = 0.5;
    variants.push_back(copyOn(original, second));
    variants.back().lineWidth = 0.01;
    variants.push_back(copyOn(original, second));
    variants.back().textBackground = false;
    variants.push_back(copyOn(original, second));
    variants.back().videoTiming->entrance = VideoAnnotationTiming::Entrance::none;
    variants.push_back(copyOn(original, second));
    variants.back().videoTiming->sourceEnd = 7;
    variants.push_back(copyOn(original, second));
    variants.back().kind = Annotation::Ellipse { { 0.1, 0.1 }, { 0.4, 0.4 } };
    variants.push_back(copyOn(original, second));
    variants.back().videoTiming->unknownRawValues["entrance"] = { "spiral", "fade", std::nullopt };
    for (const auto& variant : variants) {
        auto result = VideoAnnotationTimingMigration::migrated({ original, variant }, { first, second });
        EXPECT_EQ(result.size(), 2u);
    }
}

TEST(VideoAnnotationTimingMigration, SingleCopiesAreConfinedToTheirAnchorsMedia)
{
    Clip first = clip(0, 10, 0, 10);
    Clip second = clip(5, 30, 20, 30);
    auto straddling = timed(first, 8, 25);
    auto outside = timed(first, 12, 18);
    auto alone = timed(second, 26, 40);
    auto result = VideoAnnotationTimingMigration::migrated({ straddling, outside, alone }, { first, second });
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].id, straddling.id);
    EXPECT_EQ(result[0].videoTiming->sourceStart, 8);
    EXPECT_EQ(result[0].videoTiming->sourceEnd, 10);
    EXPECT_EQ(result[0].videoTiming->clipID, first.id);
    // No other clip shows the media of the last one, so it keeps its whole range.
    EXPECT_EQ(result[1].id, alone.id);
    EXPECT_EQ(result[1].videoTiming->sourceEnd, 40);
}

TEST(VideoAnnotationTimingMigration, ManyIdenticalCopiesOnOneClipStayInOrder)
{
    Clip only = clip(0, 10, 0, 10);
    auto first = timed(only, 1, 2);
    std::vector<Annotation> annotations { first };
    for (int index = 0; index < 200; ++index)
        annotations.push_back(copyOn(first, only));
    auto result = VideoAnnotationTimingMigration::migrated(annotations, { only });
    EXPECT_EQ(idsOf(result), idsOf(annotations));
}

}
