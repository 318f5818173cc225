#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/tools/AnnotationToolDefaults.h"

#include <gtest/gtest.h>

#include <limits>

namespace editorAnnotationsVideoModeTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Entrance = VideoAnnotationTiming::Entrance;
using DisplayRange = VideoAnnotationTiming::DisplayRange;

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A clip whose kept range lies inside more media than it shows.
Clip trimmedClip(double availableStart, double sourceStart, double sourceEnd, double availableEnd)
{
    Clip clip = clipOver(sourceStart, sourceEnd);
    clip.availableStart = availableStart;
    clip.availableEnd = availableEnd;
    return clip;
}

}

TEST(EditorAnnotationsVideoMode, TheModeToggleStartsWithTheArrowAndEndsEditing)
{
    VideoEditor video;
    auto& editor = *video;
    editor.annotations().toggleVideoAnnotationMode();
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::arrow);
    EXPECT_TRUE(editor.annotations().isVideoAnnotationModeActive());
    editor.annotations().toggleVideoAnnotationMode();
    EXPECT_FALSE(editor.activeDrawTool->has_value());
    EXPECT_FALSE(editor.annotations().isVideoAnnotationModeActive());

    VideoEditor screenshot({}, { clipOver(0, 60) }, MediaKind::screenshot);
    screenshot->annotations().toggleVideoAnnotationMode();
    screenshot->annotations().activateVideoAnnotationTool(DrawTool::arrow);
    EXPECT_FALSE(screenshot->activeDrawTool->has_value());
    EXPECT_FALSE(screenshot->annotations().isVideoAnnotationLaneVisible());
}

TEST(EditorAnnotationsVideoMode, ActivatingAToolPausesAndLeavesCropSplitAndEverySelection)
{
    const std::vector clips { clipOver(0, 60) };
    const auto selected = shownDuring(arrowAnnotation(), 1, 4, clips);
    VideoEditor video({ selected }, clips);
    auto& editor = *video;
    editor.playback().play();
    editor.annotations().selectAnnotation(selected.id, std::nullopt);
    editor.activeDrawTool.set(DrawTool::crop);
    editor.crop().cropRect().set(Rect { 0.2, 0.2, 0.4, 0.4 });
    editor.timeline().isSplitModeEnabled().set(true);

    editor.annotations().activateVideoAnnotationTool(DrawTool::ellipse);
    EXPECT_FALSE(*editor.playback().isPlaying());
    EXPECT_EQ(editor.playback().playbackIntent(), PlaybackIntent::paused);
    EXPECT_FALSE(editor.crop().cropRect()->has_value());
    EXPECT_FALSE(*editor.timeline().isSplitModeEnabled());
    EXPECT_FALSE(editor.annotations().selectedAnnotationId()->has_value());
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::ellipse);
    EXPECT_EQ(editor.toolDefaults().lastShapeTool(), DrawTool::ellipse);

    editor.annotations().activateVideoAnnotationTool(DrawTool::text);
    EXPECT_EQ(editor.activeDrawTool.get(), DrawTool::text);
    EXPECT_EQ(editor.toolDefaults().lastShapeTool(), DrawTool::ellipse);
}

TEST(EditorAnnotationsVideoMode, TheLaneShowsWithChipsOrWhileAnnotatingTheCanvas)
{
    const std::vector clips { clipOver(0, 60) };
    VideoEditor empty({}, clips);
    EXPECT_FALSE(empty->annotations().isVideoAnnotationLaneVisible());
    empty->activeDrawTool.set(DrawTool::mosaic);
    EXPECT_TRUE(empty->annotations().isVideoAnnotationLaneVisible());

    VideoEditor annotated({ shownDuring(arrowAnnotation(), 1, 4, clips) }, clips);
    EXPECT_TRUE(annotated->annotations().isVideoAnnotationLaneVisible());
}

TEST(EditorAnnotationsVideoMode, ANewAnnotationGetsThreeSecondsFromThePlayheadMovedBackNearTheEnd)
{
    struct Case {
        const char* name;
        double playhead;
        DisplayRange range;
    };
    const Case cases[] {
        { "mid timeline", 10, { 10, 13 } },
        { "half a second before the end", 59.5, { 59.5, 60 } },
        { "closer to the end", 59.8, { 59.5, 60 } },
        { "at the end", 60, { 59.5, 60 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video;
        video->annotations().defaultVideoAnnotationEntrance().set(Entrance::fade);
        video->playback().currentTime().set(testCase.playhead);
        const auto prepared = video->annotations().prepareVideoAnnotation(arrowAnnotation());
        ASSERT_TRUE(prepared.has_value());
        ASSERT_TRUE(prepared->videoTiming.has_value());
        const auto range = prepared->videoTiming->displayRange(video.clips);
        ASSERT_TRUE(range.has_value());
        EXPECT_NEAR(range->lowerBound, testCase.range.lowerBound, 1e-9);
        EXPECT_NEAR(range->upperBound, testCase.range.upperBound, 1e-9);
        EXPECT_EQ(prepared->videoTiming->entrance, Entrance::fade);
    }
}

TEST(EditorAnnotationsVideoMode, NoTimelineGivesNoAnnotationAndAScreenshotKeepsItsOwn)
{
    VideoEditor withoutClips({}, {});
    EXPECT_FALSE(withoutClips->annotations().prepareVideoAnnotation(arrowAnnotation()).has_value());

    VideoEditor screenshot({}, { clipOver(0, 60) }, MediaKind::screenshot);
    const auto annotation = arrowAnnotation();
    EXPECT_EQ(screenshot->annotations().prepareVideoAnnotation(annotation), annotation);
}

TEST(EditorAnnotationsVideoMode, APlayheadAtAChipStartJoinsItsTimingButNeverAMosaicChip)
{
    const std::vector clips { clipOver(0, 60) };
    const auto fadeArrow = shownDuring(arrowAnnotation(), 10, 13.5, clips, Entrance::fade);
    const auto fadeRectangle = shownDuring(rectangleAnnotation(), 10, 13.5, clips, Entrance::fade);
    const auto noneText = shownDuring(textAnnotation(), 20, 21, clips, Entrance::none);
    const auto fadeText = shownDuring(textAnnotation(), 20, 21, clips, Entrance::fade);
    auto mosaic = shownDuring(mosaicAnnotation(), 30, 40, clips, Entrance::none);
    struct Case {
        const char* name;
        double playhead;
        std::optional<VideoAnnotationTiming> joins;
        Entrance entrance;
    };
    const Case cases[] {
        { "7 ms after a chip start", 10.007, fadeArrow.videoTiming, Entrance::fade },
        { "7 ms before it", 9.993, fadeArrow.videoTiming, Entrance::fade },
        { "8 ms after it", 10.008, std::nullopt, Entrance::automatic },
        { "a chip of mixed entrances", 20, noneText.videoTiming, Entrance::automatic },
        { "a mosaic chip", 30, std::nullopt, Entrance::automatic },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video({ fadeArrow, fadeRectangle, noneText, fadeText, mosaic }, clips);
        video->playback().currentTime().set(testCase.playhead);
        const auto prepared = video->annotations().prepareVideoAnnotation(arrowAnnotation());
        ASSERT_TRUE(prepared.has_value());
        const auto& timing = *prepared->videoTiming;
        EXPECT_EQ(timing.entrance, testCase.entrance);
        if (testCase.joins) {
            EXPECT_EQ(timing.clipID, testCase.joins->clipID);
            EXPECT_EQ(timing.sourceStart, testCase.joins->sourceStart);
            EXPECT_EQ(timing.sourceEnd, testCase.joins->sourceEnd);
        } else {
            EXPECT_NEAR(timing.sourceStart, testCase.playhead, 1e-9);
            EXPECT_NEAR(timing.sourceEnd, testCase.playhead + 3, 1e-9);
        }
    }
}

TEST(EditorAnnotationsVideoMode, ANewMosaicRunsToTheEndOverTrimmedEdgesWithoutEntrance)
{
    const std::vector clips { trimmedClip(0, 5, 30, 30), trimmedClip(30, 30, 50, 70) };
    VideoEditor video({}, clips);
    auto& editor = *video;
    editor.annotations().defaultVideoAnnotationEntrance().set(Entrance::fade);
    editor.playback().currentTime().set(10);
    const auto prepared = editor.annotations().prepareVideoAnnotation(mosaicAnnotation());
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->videoTiming->entrance, Entrance::none);
    EXPECT_DOUBLE_EQ(prepared->videoTiming->sourceStart, 15);
    EXPECT_DOUBLE_EQ(prepared->videoTiming->sourceEnd, 70);

    // From the very start it also covers what was trimmed before the first clip.
    editor.playback().currentTime().set(0);
    const auto fromStart = editor.annotations().prepareVideoAnnotation(mosaicAnnotation());
    ASSERT_TRUE(fromStart.has_value());
    EXPECT_DOUBLE_EQ(fromStart->videoTiming->sourceStart, 0);
    EXPECT_DOUBLE_EQ(fromStart->videoTiming->sourceEnd, 70);
}

TEST(EditorAnnotationsVideoMode, ARevealedAnnotationIsSelectedAndSeeksOnlyWhenOutsideIt)
{
    const std::vector clips { clipOver(0, 60) };
    const auto under = shownDuring(arrowAnnotation(), 5, 8, clips);
    const auto later = shownDuring(rectangleAnnotation(), 20, 23, clips);
    VideoEditor video({ under, later }, clips);
    auto& editor = *video;
    editor.playback().currentTime().set(6);
    editor.annotations().revealNewVideoAnnotation(under);
    EXPECT_DOUBLE_EQ(video.playhead(), 6);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), under.id);

    editor.annotations().revealNewVideoAnnotation(later);
    EXPECT_DOUBLE_EQ(video.playhead(), 20.005);
    EXPECT_EQ(editor.annotations().selectedAnnotationId().get(), later.id);
}

TEST(EditorAnnotationsVideoMode, ChipsShowASymbolAndALabelForEveryKind)
{
    VideoEditor video;
    auto& editor = *video;
    struct Case {
        Annotation annotation;
        const char* symbol;
        const char* label;
    };
    const Case cases[] {
        { textAnnotation("Hello"), "textformat", "Hello" },
        { textAnnotation(""), "textformat", "Text" },
        { annotationOfKind(Annotation::Number { .value = 7, .position = { 0.1, 0.1 }, .size = 0.03 }), "number.circle", "Number 7" },
        { arrowAnnotation(), "arrow.up.right", "Arrow" },
        { rectangleAnnotation(), "rectangle", "Rectangle" },
        { annotationOfKind(Annotation::RoundedRectangle { { 0, 0 }, { 1, 1 } }), "rectangle.roundedtop", "Rounded Rectangle" },
        { annotationOfKind(Annotation::Ellipse { { 0, 0 }, { 1, 1 } }), "oval", "Circle" },
        { annotationOfKind(Annotation::Line { { 0, 0 }, { 1, 1 } }), "line.diagonal", "Line" },
        { annotationOfKind(Annotation::Highlight { { 0, 0 }, { 1, 1 } }), "square.dashed.inset.filled", "Spotlight" },
        { annotationOfKind(Annotation::Loupe { .start = { 0, 0 }, .end = { 1, 1 } }), "plus.magnifyingglass", "Loupe" },
        { annotationOfKind(Annotation::Freehand {}), "pencil.tip", "Freehand" },
        { mosaicAnnotation(), "square.grid.3x3.fill", "Pixelate" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(editor.annotations().annotationSymbol(testCase.annotation), testCase.symbol);
        EXPECT_EQ(editor.annotations().annotationLabel(testCase.annotation), testCase.label);
    }
    editor.annotations().mosaicStyle().set(MosaicStyle::blur);
    EXPECT_EQ(editor.annotations().annotationSymbol(mosaicAnnotation()), "circle.dotted.circle");
    EXPECT_EQ(editor.annotations().annotationLabel(mosaicAnnotation()), localizedName(MosaicStyle::blur));
}

TEST(EditorAnnotationsVideoMode, GrowingClipsExtendOnlyMosaicsThatReachedTheOldEnd)
{
    const std::vector before { clipOver(0, 30) };
    const auto reaching = shownDuring(mosaicAnnotation(), 10, 30, before, Entrance::none);
    const auto ending = shownDuring(mosaicAnnotation(), 10, 29, before, Entrance::none);
    const auto arrow = shownDuring(arrowAnnotation(), 10, 30, before);
    VideoEditor video({ reaching, ending, arrow }, before);
    auto& editor = *video;
    editor.annotations().selectAnnotation(reaching.id, std::nullopt);
    editor.updateProject([](Project& project) {
        project.clips.front().sourceEnd = 40;
        project.clips.front().availableEnd = 40;
    });
    editor.annotations().extendVideoMosaicsToGrownClips(before);
    const auto& annotations = editor.project->annotations;
    EXPECT_DOUBLE_EQ(annotations[0].videoTiming->sourceEnd, 40);
    EXPECT_DOUBLE_EQ(annotations[1].videoTiming->sourceEnd, 29);
    EXPECT_DOUBLE_EQ(annotations[2].videoTiming->sourceEnd, 30);
    ASSERT_TRUE(editor.annotations().editSnapshot().has_value());
    EXPECT_DOUBLE_EQ(editor.annotations().editSnapshot()->videoTiming->sourceEnd, 40);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorAnnotationsVideoMode, AnExactTimingIsAnchoredToTheFirstClipShowingItOrRefused)
{
    const std::vector clips { trimmedClip(0, 5, 20, 25), trimmedClip(25, 30, 50, 60) };
    struct Case {
        const char* name;
        double start;
        double end;
        std::optional<std::size_t> anchor;
    };
    const Case cases[] {
        { "within the first clip", 6, 10, 0 },
        { "over two clips", 15, 40, 0 },
        { "reaching into trimmed media", 1, 8, 0 },
        { "only the cut between clips", 21, 29, std::nullopt },
        { "before the media", -1, 8, std::nullopt },
        { "past the media", 40, 61, std::nullopt },
        { "an end before the start", 10, 10, std::nullopt },
        { "not a number", notANumber, 10, std::nullopt },
        { "infinite", 10, std::numeric_limits<double>::infinity(), std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoEditor video({}, clips);
        const auto timing = video->annotations().explicitVideoAnnotationTiming(testCase.start, testCase.end, Entrance::fade);
        ASSERT_EQ(timing.has_value(), testCase.anchor.has_value());
        if (!timing)
            continue;
        EXPECT_EQ(*timing, (VideoAnnotationTiming { .clipID = clips[*testCase.anchor].id, .sourceStart = testCase.start,
                               .sourceEnd = testCase.end, .entrance = Entrance::fade, .unknownRawValues = {} }));
    }
    VideoEditor screenshot({}, clips, MediaKind::screenshot);
    EXPECT_FALSE(screenshot->annotations().explicitVideoAnnotationTiming(6, 10, Entrance::fade).has_value());
    VideoEditor badClip({}, { trimmedClip(0, 5, notANumber, 25) });
    EXPECT_FALSE(badClip->annotations().explicitVideoAnnotationTiming(6, 10, Entrance::fade).has_value());
}

}
