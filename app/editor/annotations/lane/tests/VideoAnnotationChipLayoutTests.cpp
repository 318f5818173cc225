#include "app/editor/annotations/lane/VideoAnnotationChipLayout.h"
#include "app/editor/annotations/lane/tests/AnnotationLaneTestSupport.h"

#include <limits>

using namespace kestrovane;

namespace {

using Range = VideoAnnotationTiming::DisplayRange;

std::vector<int> rowsOf(const std::vector<VideoAnnotationChip>& chips)
{
    std::vector<int> rows;
    for (const VideoAnnotationChip& chip : chips)
        rows.push_back(chip.row);
    return rows;
}

std::vector<Annotation> annotationsOver(std::initializer_list<Range> ranges)
{
    std::vector<Annotation> annotations;
    for (const Range& range : ranges)
        annotations.push_back(laneAnnotation(range.lowerBound, range.upperBound));
    return annotations;
}

}

TEST(VideoAnnotationChipKey, MillisecondsRoundHalfAwayFromZeroAndStayInRange)
{
    struct Case {
        const char* name;
        double seconds;
        std::int64_t expected;
    };
    const Case cases[] = {
        { "whole", 1.25, 1250 },
        { "half up", 0.0005, 1 },
        { "half away from zero below", -0.0005, -1 },
        { "just under half", 0.00049, 0 },
        { "huge", 1e300, 9000000000000000 },
        { "huge negative", -1e300, -9000000000000000 },
        { "overflows when scaled", std::numeric_limits<double>::max(), 9000000000000000 },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), 0 },
        { "infinite", std::numeric_limits<double>::infinity(), 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(VideoAnnotationChipKey::milliseconds(testCase.seconds), testCase.expected);
    }
}

TEST(VideoAnnotationChipKey, MosaicsArePrivacyChips)
{
    EXPECT_TRUE(VideoAnnotationChipKey::of(laneAnnotation(1, 2, Annotation::Mosaic {})).isPrivacy);
    EXPECT_FALSE(VideoAnnotationChipKey::of(laneAnnotation(1, 2, Annotation::Highlight {})).isPrivacy);
    EXPECT_EQ(VideoAnnotationChipKey::of(laneAnnotation(1.0001, 2)), VideoAnnotationChipKey::of(laneAnnotation(1.0004, 2)));
}

TEST(VideoAnnotationChipLayout, NothingTimedGivesTheEmptyLayout)
{
    Annotation untimed;
    untimed.id = Uuid::random();
    Annotation notShown = laneAnnotation(2000, 3000);
    Annotation unusable = laneAnnotation(5, 4);
    EXPECT_EQ(VideoAnnotationChipLayout::layout({}, identityClips()), VideoAnnotationChipLayoutResult::empty());
    EXPECT_EQ(VideoAnnotationChipLayout::layout({ untimed, notShown, unusable }, identityClips()), VideoAnnotationChipLayoutResult::empty());
    EXPECT_EQ(VideoAnnotationChipLayout::layout(annotationsOver({ { 0, 2 } }), {}), VideoAnnotationChipLayoutResult::empty());
}

TEST(VideoAnnotationChipLayout, RowsAreSharedWithinTheFittingTolerance)
{
    struct Case {
        const char* name;
        std::vector<Annotation> annotations;
        std::vector<int> rows;
    };
    const Case cases[] = {
        { "touching", annotationsOver({ { 0, 2 }, { 2, 4 } }), { 0, 0 } },
        { "overlap inside the tolerance", annotationsOver({ { 0, 2 }, { 1.9996, 4 } }), { 0, 0 } },
        { "overlap beyond the tolerance", annotationsOver({ { 0, 2 }, { 1.999, 4 } }), { 0, 1 } },
        { "a freed row is reused", annotationsOver({ { 0, 5 }, { 1, 2 }, { 3, 4 } }), { 0, 1, 1 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto result = VideoAnnotationChipLayout::layout(testCase.annotations, identityClips());
        EXPECT_EQ(rowsOf(result.chips), testCase.rows);
        EXPECT_TRUE(result.hiddenChips.empty());
    }
}

TEST(VideoAnnotationChipLayout, ChipsGroupBySourceTimingAndPrivacy)
{
    std::vector<Annotation> annotations {
        laneAnnotation(1, 3, Annotation::Arrow {}),
        laneAnnotation(1, 3, Annotation::Mosaic {}),
        laneAnnotation(1.0002, 3, Annotation::Text { "a", {}, 0.1 }),
        laneAnnotation(1, 3.0001, Annotation::Ellipse {}),
    };
    auto result = VideoAnnotationChipLayout::layout(annotations, identityClips());
    ASSERT_EQ(result.chips.size(), 2u);
    EXPECT_EQ(result.chips[0].memberIDs, (std::vector<Uuid> { annotations[0].id, annotations[2].id, annotations[3].id }));
    EXPECT_EQ(result.chips[0].displayRange, (Range { 1, 3 }));
    EXPECT_EQ(result.chips[0].id(), annotations[0].id);
    EXPECT_EQ(result.chips[1].memberIDs, (std::vector<Uuid> { annotations[1].id }));
    EXPECT_TRUE(result.chips[1].key.isPrivacy);
    EXPECT_EQ(rowsOf(result.chips), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(result.rowCount, 2);
}

TEST(VideoAnnotationChipLayout, ChipsAreOrderedByStartThenEndThenFirstSeen)
{
    std::vector<Annotation> annotations {
        laneAnnotation(5, 9),
        laneAnnotation(5, 6, Annotation::Mosaic {}),
        laneAnnotation(5, 6),
        laneAnnotation(1, 2),
    };
    auto result = VideoAnnotationChipLayout::layout(annotations, identityClips());
    ASSERT_EQ(result.chips.size(), 4u);
    EXPECT_EQ(result.chips[0].id(), annotations[3].id);
    EXPECT_EQ(result.chips[1].id(), annotations[1].id);
    EXPECT_EQ(result.chips[2].id(), annotations[2].id);
    EXPECT_EQ(result.chips[3].id(), annotations[0].id);
}

TEST(VideoAnnotationChipLayout, AFifthOverlappingChipIsHiddenInAnOverflowGroup)
{
    auto annotations = annotationsOver({ { 0, 10 }, { 1, 10 }, { 2, 10 }, { 3, 10 }, { 4, 10 } });
    auto result = VideoAnnotationChipLayout::layout(annotations, identityClips());
    EXPECT_EQ(rowsOf(result.chips), (std::vector<int> { 0, 1, 2, 3 }));
    ASSERT_EQ(result.hiddenChips.size(), 1u);
    EXPECT_EQ(result.hiddenChips[0].id(), annotations[4].id);
    EXPECT_EQ(result.hiddenChips[0].row, 3);
    EXPECT_EQ(result.rowCount, 4);
    ASSERT_EQ(result.overflow.size(), 1u);
    EXPECT_EQ(result.overflow[0].row, 3);
    EXPECT_EQ(result.overflow[0].id(), annotations[4].id);
    EXPECT_EQ(result.overflow[0].displayRange, (Range { 4, 10 }));
}

TEST(VideoAnnotationChipLayout, OverflowGroupsJoinOnlyRunningIntoEachOther)
{
    // Four long chips fill every row, so whatever follows inside them is hidden.
    auto filler = annotationsOver({ { 0, 100 }, { 0, 100 }, { 0, 100 }, { 0, 100 } });
    for (std::size_t index = 0; index < filler.size(); ++index)
        filler[index].videoTiming->sourceEnd = 100 + static_cast<double>(index);
    struct Case {
        const char* name;
        std::vector<Annotation> hidden;
        std::vector<Range> groups;
    };
    const Case cases[] = {
        { "touching", annotationsOver({ { 10, 12 }, { 12, 14 } }), { { 10, 12 }, { 12, 14 } } },
        { "overlapping", annotationsOver({ { 11.9, 14 }, { 10, 12 } }), { { 10, 14 } } },
        { "overlap inside the tolerance", annotationsOver({ { 10, 12 }, { 11.9996, 14 } }), { { 10, 12 }, { 11.9996, 14 } } },
        { "a long chip swallows a later one", annotationsOver({ { 10, 20 }, { 12, 13 }, { 15, 16 } }), { { 10, 20 } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto annotations = filler;
        annotations.insert(annotations.end(), testCase.hidden.begin(), testCase.hidden.end());
        auto result = VideoAnnotationChipLayout::layout(annotations, identityClips());
        EXPECT_EQ(result.hiddenChips.size(), testCase.hidden.size());
        std::vector<Range> groups;
        for (const auto& group : result.overflow)
            groups.push_back(group.displayRange);
        EXPECT_EQ(groups, testCase.groups);
    }
}

TEST(VideoAnnotationRowFreeze, RecordsRowsAndHiddenMembers)
{
    auto annotations = annotationsOver({ { 0, 10 }, { 1, 10 }, { 2, 10 }, { 3, 10 }, { 4, 10 } });
    annotations.push_back(laneAnnotation(1, 10, Annotation::Arrow {}));
    auto live = VideoAnnotationChipLayout::layout(annotations, identityClips());
    VideoAnnotationRowFreeze freeze(live);
    EXPECT_EQ(freeze.rowCount, 4);
    EXPECT_EQ(freeze.placements.at(annotations[0].id), 0);
    EXPECT_EQ(freeze.placements.at(annotations[5].id), 1);
    EXPECT_EQ(freeze.placements.at(annotations[4].id), VideoAnnotationRowFreeze::hiddenRow);
    EXPECT_EQ(freeze.placements.size(), 6u);
}

TEST(VideoAnnotationRowFreeze, AFrozenChipKeepsItsRowWhileDragged)
{
    auto annotations = annotationsOver({ { 0, 10 }, { 1, 10 }, { 2, 10 } });
    auto before = VideoAnnotationChipLayout::layout(annotations, identityClips());
    ASSERT_EQ(before.chips[2].row, 2);
    VideoAnnotationRowFreeze freeze(before);

    // Dragged past the end of the row-0 chip, the live layout would put it on row 0.
    annotations[2].videoTiming->sourceStart = 20;
    annotations[2].videoTiming->sourceEnd = 25;
    auto live = VideoAnnotationChipLayout::layout(annotations, identityClips());
    ASSERT_EQ(live.chips.back().row, 0);
    auto frozen = VideoAnnotationChipLayout::layout(live, freeze);
    ASSERT_EQ(frozen.chips.size(), 3u);
    EXPECT_EQ(frozen.chips.back().id(), annotations[2].id);
    EXPECT_EQ(frozen.chips.back().row, 2);
    EXPECT_EQ(frozen.rowCount, 3);
}

TEST(VideoAnnotationRowFreeze, ANewChipKeepsItsLiveRowWithinTheFrozenRows)
{
    auto annotations = annotationsOver({ { 0, 10 }, { 1, 10 } });
    VideoAnnotationRowFreeze freeze(VideoAnnotationChipLayout::layout(annotations, identityClips()));
    ASSERT_EQ(freeze.rowCount, 2);

    annotations.push_back(laneAnnotation(2, 10));
    annotations.push_back(laneAnnotation(3, 10));
    auto live = VideoAnnotationChipLayout::layout(annotations, identityClips());
    ASSERT_EQ(live.chips.back().row, 3);
    auto frozen = VideoAnnotationChipLayout::layout(live, freeze);
    EXPECT_EQ(rowsOf(frozen.chips), (std::vector<int> { 0, 1, 1, 1 }));
    EXPECT_TRUE(frozen.hiddenChips.empty());
}

TEST(VideoAnnotationRowFreeze, HiddenChipsStayHiddenAndNewOnesFollowTheLiveLayout)
{
    auto annotations = annotationsOver({ { 0, 10 }, { 1, 10 }, { 2, 10 }, { 3, 10 }, { 4, 10 } });
    VideoAnnotationRowFreeze freeze(VideoAnnotationChipLayout::layout(annotations, identityClips()));

    // The hidden chip moves somewhere free; a new chip lands behind the four full rows.
    annotations[4].videoTiming->sourceStart = 50;
    annotations[4].videoTiming->sourceEnd = 60;
    annotations.push_back(laneAnnotation(5, 10));
    auto live = VideoAnnotationChipLayout::layout(annotations, identityClips());
    ASSERT_EQ(live.hiddenChips.size(), 1u);
    auto frozen = VideoAnnotationChipLayout::layout(live, freeze);
    ASSERT_EQ(frozen.hiddenChips.size(), 2u);
    EXPECT_EQ(frozen.hiddenChips[0].id(), annotations[5].id);
    EXPECT_EQ(frozen.hiddenChips[1].id(), annotations[4].id);
    EXPECT_EQ(frozen.hiddenChips[1].row, 3);
    EXPECT_EQ(frozen.overflow.size(), 2u);
    EXPECT_EQ(frozen.chips.size(), 4u);
}
