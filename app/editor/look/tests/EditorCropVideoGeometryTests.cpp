#include "app/editor/look/EditorCrop.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace editorCropVideoGeometryTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// A pointer sweeping right across the frame for two seconds, with a click in the middle.
CursorRecording sweepingRecording(double startX = 0.1)
{
    std::vector<CursorSample> samples;
    for (int step = 0; step <= 120; ++step) {
        const double t = step / 60.0;
        samples.push_back({ .timestamp = t, .x = startX + 0.3 * t, .y = 0.5, .isPressed = step == 60 });
    }
    return CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, 1080, std::move(samples));
}

ZoomSpan spanWith(ZoomMode mode, const std::function<void(ZoomSpan&)>& change = {})
{
    ZoomSpan span;
    span.id = Uuid::random();
    span.startTime = 0;
    span.endTime = 2;
    span.zoomLevel = 2;
    span.mode = mode;
    if (change)
        change(span);
    return span;
}

std::optional<Rect> rect(double x, double y, double width, double height) { return Rect { x, y, width, height }; }

}

// A crop too thin or too close to the whole frame is not in effect, and a screenshot never has one.
TEST(EditorCropVideoGeometry, CropInEffectAndCroppedSize)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::optional<CodableRect> stored;
        std::optional<Rect> effective;
        double aspectRatio;
    };
    const double source = 1920.0 / 1080.0;
    const Case cases[] = {
        { "uncropped", MediaKind::video, std::nullopt, std::nullopt, source },
        { "width 0.01", MediaKind::video, CodableRect { 0, 0, 0.01, 1 }, std::nullopt, source },
        { "width 0.011", MediaKind::video, CodableRect { 0, 0, 0.011, 1 }, Rect { 0, 0, 0.011, 1 }, 1920 * 0.011 / 1080 },
        { "within 0.001 of the whole frame", MediaKind::video, CodableRect { 0.0005, 0, 0.9995, 1 }, std::nullopt, source },
        { "half the width", MediaKind::video, CodableRect { 0.25, 0, 0.5, 1 }, Rect { 0.25, 0, 0.5, 1 }, 960.0 / 1080 },
        { "negative size, standardised", MediaKind::video, CodableRect { 0.75, 1, -0.5, -1 }, Rect { 0.25, 0, 0.5, 1 }, 960.0 / 1080 },
        { "screenshot", MediaKind::screenshot, CodableRect { 0.25, 0, 0.5, 1 }, std::nullopt, source },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectWithVideoCrop(surroundings, testCase.mediaKind, testCase.stored));
        editor->sourcePixelSize.set(Size { 1920, 1080 });
        editor->sourceAspectRatio.set(source);

        EXPECT_EQ(editor->crop().effectiveVideoCropRect(), testCase.effective);
        ASSERT_TRUE(editor->crop().videoCropAdjustedSourceAspectRatio());
        EXPECT_NEAR(*editor->crop().videoCropAdjustedSourceAspectRatio(), testCase.aspectRatio, 1e-12);
    }
}

TEST(EditorCropVideoGeometry, CroppedSourcePixelSize)
{
    struct Case {
        const char* name;
        Size size;
        std::optional<Rect> crop;
        Size expected;
    };
    const Case cases[] = {
        { "no crop", { 1920, 1080 }, std::nullopt, { 1920, 1080 } },
        { "half the width", { 1920, 1080 }, rect(0.25, 0, 0.5, 1), { 960, 1080 } },
        { "fractions kept", { 1001, 1080 }, rect(0.25, 0, 0.5, 1), { 500.5, 1080 } },
        { "too small", { 1920, 1080 }, rect(0, 0, 0.0001, 0.0001), { 1920, 1080 } },
        { "whole frame", { 1920, 1080 }, rect(0.0005, 0, 0.9995, 1), { 1920, 1080 } },
        { "less than a pixel left", { 20, 1080 }, rect(0, 0, 0.02, 0.5), { 1, 540 } },
        { "not finite", { 1920, 1080 }, rect(std::nan(""), 0, 0.5, 1), { 1920, 1080 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Size size = EditorCrop::sourcePixelSizeApplyingVideoCrop(testCase.size, testCase.crop);
        EXPECT_DOUBLE_EQ(size.width, testCase.expected.width);
        EXPECT_DOUBLE_EQ(size.height, testCase.expected.height);
    }
}

// Equal crops, and any crop that is not finite or has no area, leave the plan as it is.
TEST(EditorCropVideoGeometry, RemapWithoutAChangeOfCropLeavesSpansUnchanged)
{
    struct Case {
        const char* name;
        std::optional<Rect> from;
        std::optional<Rect> to;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        { "no crop to no crop", std::nullopt, std::nullopt },
        { "equal crops", rect(0.1, 0.1, 0.5, 0.5), rect(0.1, 0.1, 0.5, 0.5) },
        { "no crop to the unit rectangle", std::nullopt, Rect::unit() },
        { "not finite", std::nullopt, rect(nan, 0, 0.5, 1) },
        { "infinite", rect(0, 0, std::numeric_limits<double>::infinity(), 1), std::nullopt },
        { "zero width", std::nullopt, rect(0.2, 0, 0, 1) },
        { "negative height", rect(0, 0.5, 1, -0.5), std::nullopt },
    };
    EditorSurroundings surroundings;
    Project project = projectWithVideoCrop(surroundings, MediaKind::video);
    project.cursorRecording = sweepingRecording();
    const auto editor = surroundings.open(project);
    const std::vector<ZoomSpan> spans { spanWith(ZoomMode::manual, [](ZoomSpan& span) { span.manualCenter = Point { 0.9, 0.5 }; }),
        spanWith(ZoomMode::automatic, [](ZoomSpan& span) { span.followPathSamples = std::vector<CameraKeyframe> { { 0, 0.2, 0.2, 2 } }; }) };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(editor->crop().remapZoomSpans(spans, testCase.from, testCase.to), spans);
    }
}

// Geometry is carried into the new frame and sticks to its edge; focus sizes scale and stay within 0.001…1.
TEST(EditorCropVideoGeometry, RemapCarriesGeometryIntoTheNewCrop)
{
    struct Case {
        const char* name;
        std::optional<Rect> from;
        std::optional<Rect> to;
        double focusWidth;
        Point expectedCenter;
        double expectedFocusWidth;
    };
    const Case cases[] = {
        { "whole frame into the left half", std::nullopt, rect(0, 0, 0.5, 1), 0.2, { 1, 0.5 }, 0.4 },
        { "whole frame into a crop of width 0.1", std::nullopt, rect(0, 0, 0.1, 1), 0.2, { 1, 0.5 }, 1 },
        { "a crop of width 0.1 out to the whole frame", rect(0, 0, 0.1, 1), std::nullopt, 0.0004, { 0.09, 0.5 }, 0.001 },
        { "left of the new crop", std::nullopt, rect(0.95, 0, 0.05, 1), 0.02, { 0, 0.5 }, 0.4 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = surroundings.open(projectWithVideoCrop(surroundings, MediaKind::video));
        const ZoomSpan span = spanWith(ZoomMode::manual, [&](ZoomSpan& span) {
            span.manualCenter = Point { 0.9, 0.5 };
            span.clickTargets = std::vector<ClickTarget> { { .timestamp = 0.5, .x = 0.9, .y = 0.5 } };
            span.focusRegions = std::vector<FocusRegion> { { 0.5, 0.9, 0.5, testCase.focusWidth, 0.3 } };
        });

        const auto remapped = editor->crop().remapZoomSpans({ span }, testCase.from, testCase.to);

        ASSERT_EQ(remapped.size(), 1u);
        const ZoomSpan& result = remapped.front();
        EXPECT_NEAR(result.manualCenter->x, testCase.expectedCenter.x, 1e-12);
        EXPECT_NEAR(result.manualCenter->y, testCase.expectedCenter.y, 1e-12);
        EXPECT_NEAR(result.clickTargets->front().x, testCase.expectedCenter.x, 1e-12);
        EXPECT_DOUBLE_EQ(result.clickTargets->front().timestamp, 0.5);
        EXPECT_NEAR(result.focusRegions->front().centerX, testCase.expectedCenter.x, 1e-12);
        EXPECT_NEAR(result.focusRegions->front().width, testCase.expectedFocusWidth, 1e-12);
        EXPECT_NEAR(result.focusRegions->front().height, 0.3, 1e-12);
    }
}

// Only an automatic, not authored span that had a follow path gets a new one; an unknown camera
// behaviour keeps its own path, moved.
TEST(EditorCropVideoGeometry, FollowPathsAreRegeneratedOnlyForGeneratedAutomaticSpans)
{
    const std::vector<CameraKeyframe> path { { 0, 0.8, 0.5, 2 }, { 1, 0.9, 0.5, 2 } };
    const std::vector<CameraKeyframe> keyframes { { 0, 0.8, 0.5, 2 } };
    struct Case {
        const char* name;
        ZoomSpan span;
        bool regenerated;
        std::optional<std::vector<CameraKeyframe>> expectedPath;
        std::optional<std::vector<CameraKeyframe>> expectedKeyframes;
    };
    const std::vector<CameraKeyframe> movedPath { { 0, 1, 0.5, 2 }, { 1, 1, 0.5, 2 } };
    const std::vector<CameraKeyframe> movedKeyframes { { 0, 1, 0.5, 2 } };
    const Case cases[] = {
        { "manual", spanWith(ZoomMode::manual, [&](ZoomSpan& span) { span.followPathSamples = path; }), false, std::nullopt, std::nullopt },
        { "manual with an unknown mode", spanWith(ZoomMode::manual, [&](ZoomSpan& span) {
              span.followPathSamples = path;
              span.unknownRawValues["mode"] = { .rawValue = "orbit", .fallbackRawValue = "manual" };
          }),
            false, movedPath, std::nullopt },
        { "authored", spanWith(ZoomMode::automatic, [&](ZoomSpan& span) {
              span.followPathSamples = path;
              span.cameraKeyframes = keyframes;
              span.setCameraPlanSource(CameraPlanSource::authored);
              span.focusRegions = std::vector<FocusRegion> { { 0.5, 0.5, 0.5, 0.2, 0.2 } };
          }),
            false, std::nullopt, movedKeyframes },
        { "automatic without a follow path", spanWith(ZoomMode::automatic, [&](ZoomSpan& span) { span.cameraKeyframes = keyframes; }),
            false, std::nullopt, movedKeyframes },
        { "automatic with a follow path", spanWith(ZoomMode::automatic, [&](ZoomSpan& span) { span.followPathSamples = path; }), true,
            std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        Project project = projectWithVideoCrop(surroundings, MediaKind::video);
        project.cursorRecording = sweepingRecording();
        const auto editor = surroundings.open(project);

        const auto remapped = editor->crop().remapZoomSpans({ testCase.span }, std::nullopt, rect(0, 0, 0.5, 1));

        ASSERT_EQ(remapped.size(), 1u);
        const ZoomSpan& result = remapped.front();
        if (testCase.regenerated) {
            ASSERT_TRUE(result.followPathSamples);
            ASSERT_FALSE(result.followPathSamples->empty());
            for (const auto& sample : *result.followPathSamples)
                EXPECT_EQ(sample.scale, 2);
            EXPECT_EQ(result.cameraPlanVersion, 30);
            EXPECT_EQ(result.cameraPlanSource(), CameraPlanSource::generated);
        } else {
            EXPECT_EQ(result.followPathSamples, testCase.expectedPath);
            EXPECT_EQ(result.cameraKeyframes, testCase.expectedKeyframes);
            EXPECT_EQ(result.cameraPlanSource(), testCase.span.cameraPlanSource());
        }
    }
}

// The planning track is the project's own for the whole frame and is normalised once per crop.
TEST(EditorCropVideoGeometry, PlanningRecordingIsNormalisedOncePerCrop)
{
    EditorSurroundings surroundings;
    Project project = projectWithVideoCrop(surroundings, MediaKind::video, CodableRect { 0.5, 0, 0.5, 0.5 });
    project.cursorRecording = sweepingRecording();
    const auto editor = surroundings.open(project);

    EXPECT_EQ(editor->crop().zoomPlanningCursorRecording(Rect::unit()), &*editor->project->cursorRecording);
    EXPECT_FALSE(editor->crop().cachedCropRemappedCursorRecording());

    const CursorRecording* inEffect = editor->crop().zoomPlanningCursorRecording();
    ASSERT_TRUE(inEffect);
    EXPECT_EQ(editor->crop().zoomPlanningCursorRecording(Rect { 0.5, 0, 0.5, 0.5 }), inEffect);
    EXPECT_EQ(editor->crop().zoomPlanningCursorRecording(), inEffect);
    // Outside the crop stays outside: the first sample sits left of it.
    EXPECT_NEAR(inEffect->recordedSamples().front().x, (0.1 - 0.5) / 0.5, 1e-12);
    EXPECT_NEAR(inEffect->recordedSamples().front().y, 1, 1e-12);
    EXPECT_EQ(inEffect->recordingSize(), (Size { 960, 540 }));
    EXPECT_EQ(inEffect->sampleRate(), 60);
    EXPECT_EQ(inEffect->smoothedSamples().size(), inEffect->samples().size());

    EXPECT_EQ(editor->crop().zoomPlanningCursorRecording(Rect::unit()), &*editor->project->cursorRecording);
    ASSERT_TRUE(editor->crop().cachedCropRemappedCursorRecording());
    EXPECT_EQ(editor->crop().cachedCropRemappedCursorRecording()->first, (Rect { 0.5, 0, 0.5, 0.5 }));
}

TEST(EditorCropVideoGeometry, PlanningRecordingSizesAreAtLeastOnePixel)
{
    EditorSurroundings surroundings;
    Project project = projectWithVideoCrop(surroundings, MediaKind::video);
    project.cursorRecording = CursorRecording(60, { 50, 1080 }, { 50, 1080 }, std::nullopt, sweepingRecording().recordedSamples());
    const auto editor = surroundings.open(project);

    const CursorRecording* planning = editor->crop().zoomPlanningCursorRecording(Rect { 0, 0, 0.011, 0.5 });

    ASSERT_TRUE(planning);
    EXPECT_EQ(planning->recordingSize(), (Size { 1, 540 }));
    EXPECT_EQ(planning->motionReferenceSize(), (Size { 1, 540 }));
}

TEST(EditorCropVideoGeometry, PlanningRecordingFollowsAReplacedCursorTrack)
{
    EditorSurroundings surroundings;
    Project project = projectWithVideoCrop(surroundings, MediaKind::video);
    EditorSurroundings noTrack;
    EXPECT_EQ(noTrack.open(projectWithVideoCrop(noTrack, MediaKind::video))->crop().zoomPlanningCursorRecording(Rect { 0, 0, 0.5, 1 }), nullptr);

    project.cursorRecording = sweepingRecording(0.1);
    const auto editor = surroundings.open(project);
    const Rect crop { 0, 0, 0.5, 1 };
    ASSERT_TRUE(editor->crop().zoomPlanningCursorRecording(crop));

    editor->updateProject([](Project& changed) { changed.cursorRecording = sweepingRecording(0.3); });

    const CursorRecording* planning = editor->crop().zoomPlanningCursorRecording(crop);
    ASSERT_TRUE(planning);
    EXPECT_NEAR(planning->recordedSamples().front().x, 0.6, 1e-12);
}

}
