#include "app/editor/annotations/VideoAnnotationLaneCache.h"
#include "app/editor/annotations/lane/VideoAnnotationChipLayout.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"

#include <gtest/gtest.h>

namespace videoAnnotationLaneCacheTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// The lane's own layout, counting its runs.
struct CountedLayout {
    int runs = 0;

    VideoAnnotationLaneCache::Layout function()
    {
        return [this](const std::vector<Annotation>& annotations, const std::vector<Clip>& clips) {
            ++runs;
            return VideoAnnotationChipLayout::layout(annotations, clips);
        };
    }
};

const VideoAnnotationChip* chipOf(const VideoAnnotationChipLayoutResult& layout, const Uuid& member)
{
    for (const auto& chip : layout.chips) {
        if (std::ranges::find(chip.memberIDs, member) != chip.memberIDs.end())
            return &chip;
    }
    return nullptr;
}

}

TEST(VideoAnnotationLaneCache, TheLayoutIsWorkedOutAgainOnlyWhenAnnotationsOrClipsChange)
{
    CountedLayout counted;
    VideoAnnotationLaneCache cache(counted.function());
    const std::vector clips { clipOver(0, 30) };
    std::vector annotations { shownDuring(arrowAnnotation(), 2, 5, clips) };

    const auto first = cache.layout(annotations, clips);
    EXPECT_EQ(cache.layout(annotations, clips), first);
    EXPECT_EQ(counted.runs, 1);
    EXPECT_EQ(first.chips.size(), 1u);

    annotations.front().color = { 0, 0, 1, 1 };
    cache.layout(annotations, clips);
    EXPECT_EQ(counted.runs, 2);

    auto longer = clips;
    longer.front().sourceEnd = 40;
    cache.layout(annotations, longer);
    EXPECT_EQ(counted.runs, 3);
    cache.layout(annotations, longer);
    EXPECT_EQ(counted.runs, 3);
}

TEST(VideoAnnotationLaneCache, ClickMarkersAreWorkedOutAgainOnlyWhenTheirInputsChange)
{
    int runs = 0;
    VideoAnnotationLaneCache cache({}, [&](const std::vector<ClickEvent>& events, const std::vector<Clip>& clips, const std::optional<Rect>& crop) {
        ++runs;
        return VideoAnnotationSnapping::clickMarkers(events, clips, crop);
    });
    const std::vector clips { clipOver(0, 30) };
    const std::vector<ClickEvent> events { { 3, 0.5, 0.5 }, { 7, 0.9, 0.9 } };
    const Rect crop { 0, 0, 0.6, 0.6 };
    struct Step {
        const char* name;
        std::vector<ClickEvent> events;
        std::optional<Rect> crop;
        bool recomputes;
        std::size_t markers;
    };
    const std::vector<Step> steps {
        { "first read", events, std::nullopt, true, 2 },
        { "the same inputs", events, std::nullopt, false, 2 },
        { "a crop", events, crop, true, 1 },
        { "an equal crop rectangle", events, Rect { 0, 0, 0.6, 0.6 }, false, 1 },
        { "other clicks", { { 3, 0.5, 0.5 } }, crop, true, 1 },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = runs;
        EXPECT_EQ(cache.clickMarkers(step.events, clips, step.crop).size(), step.markers);
        EXPECT_EQ(runs - before, step.recomputes ? 1 : 0);
    }
}

TEST(VideoAnnotationLaneCache, DuringAFreezeAChipKeepsItsRowAndEndingItLaysRowsOutAfresh)
{
    const std::vector clips { clipOver(0, 30) };
    const auto first = shownDuring(arrowAnnotation(), 2, 6, clips);
    auto second = shownDuring(rectangleAnnotation(), 4, 8, clips);
    VideoAnnotationLaneCache cache;
    ASSERT_EQ(chipOf(cache.layout({ first, second }, clips), second.id)->row, 1);

    cache.freezeRows();
    // Moved clear of the first chip, it would fit on the first row.
    second = shownDuring(second, 10, 14, clips);
    const auto frozen = cache.layout({ first, second }, clips);
    EXPECT_EQ(chipOf(frozen, second.id)->row, 1);
    EXPECT_EQ(chipOf(frozen, second.id)->displayRange, (VideoAnnotationTiming::DisplayRange { 10, 14 }));

    EXPECT_TRUE(cache.endRowFreeze());
    EXPECT_EQ(chipOf(cache.layout({ first, second }, clips), second.id)->row, 0);
    EXPECT_FALSE(cache.endRowFreeze());
}

}
