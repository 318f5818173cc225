#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/AutoZoomTestSupport.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/model/recording/ClickEvent.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "app/ui/editor/preview/tests/PreviewHostTestSupport.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kestrovane::VideoPreviewFrameLoopTests {

using namespace kestrovane::test;

// The host with a frame on screen, its frame loop reading the scripted clock.
struct FrameLoopTest : HostContainerTest {
    FrameLoopTest()
        : HostContainerTest(true)
    {
    }

    VideoPreviewHostConfiguration shown = configuration({ 400, 300 }, { 320, 160 });

    void SetUp() override
    {
        showFirstFrame(shown);
        // A tick so that draws have a render host time and read only their stages from the clock.
        container->handleDisplayLinkTick(5000);
        runRenders();
    }

    void setProject(const std::function<void(Project&)>& change)
    {
        Project project = *rig.editor->project;
        change(project);
        rig.editor->project.set(std::move(project));
    }
};

TEST_F(FrameLoopTest, TheQualityModeLetsScrubbingWinOverPlaying)
{
    auto& editor = *rig.editor;
    EXPECT_EQ(container->currentQualityMode(), PreviewQualityMode::idle);
    editor.previewCoordinator().activePreviewInteractions.insert(PreviewRefreshKind::background);
    EXPECT_EQ(container->currentQualityMode(), PreviewQualityMode::editing);
    editor.playback().isPlaying().set(true);
    EXPECT_EQ(container->currentQualityMode(), PreviewQualityMode::playback);
    editor.playback().isPreviewScrubbing().set(true);
    EXPECT_EQ(container->currentQualityMode(), PreviewQualityMode::scrubbing);
    editor.playback().isPlaying().set(false);
    editor.playback().isPreviewScrubbing().set(false);
    editor.previewCoordinator().activePreviewInteractions.clear();
}

TEST_F(FrameLoopTest, RequestsDuringAFrameInFlightCoalesceIntoOneFollowUpDraw)
{
    const int submitted = container->submittedFrames();
    container->requestGatedDraw();
    ASSERT_EQ(container->submittedFrames(), submitted + 1);
    EXPECT_TRUE(container->renderGate().frameInFlight);
    for (int request = 0; request < 3; ++request)
        container->requestGatedDraw();
    EXPECT_TRUE(container->renderGate().pendingDraw);
    EXPECT_EQ(container->submittedFrames(), submitted + 1);
    runRenders();
    EXPECT_EQ(container->submittedFrames(), submitted + 2);
    EXPECT_FALSE(container->renderGate().frameInFlight);
    EXPECT_FALSE(container->renderGate().pendingDraw);
}

TEST_F(FrameLoopTest, ASlowPlaybackFrameDropsItsFollowUpAndTheSameFrameWhenScrubbingDoesNot)
{
    const struct {
        const char* name;
        bool playing;
        bool scrubbing;
        int followUps;
    } cases[] = {
        { "playback", true, false, 0 },
        { "scrubbing", true, true, 1 },
        { "at rest", false, false, 1 },
    };
    double start = 6000;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        rig.editor->playback().isPlaying().set(testCase.playing);
        rig.editor->playback().isPreviewScrubbing().set(testCase.scrubbing);
        stageClock.scriptDraw(start += 10, { 10, 10, 150, 10, 10, 10, 0 });
        const int submitted = container->submittedFrames();
        container->requestGatedDraw();
        ASSERT_EQ(container->submittedFrames(), submitted + 1);
        container->requestGatedDraw();
        stageClock.scriptDraw(start += 10, { 1, 1, 1, 1, 1, 1, 1 });
        auto jobs = std::move(renders);
        renders.clear();
        for (auto& job : jobs)
            job();
        rig.surroundings.executor.runUntilIdle();
        EXPECT_EQ(container->submittedFrames(), submitted + 1 + testCase.followUps);
        runRenders();
    }
    rig.editor->playback().isPlaying().set(false);
    rig.editor->playback().isPreviewScrubbing().set(false);
}

TEST_F(FrameLoopTest, AHiddenHostOrAMinimisedWindowChangesNothingNotEvenThePendingDraw)
{
    const int submitted = container->submittedFrames();
    container->hide();
    container->requestGatedDraw();
    EXPECT_EQ(container->submittedFrames(), submitted);
    EXPECT_FALSE(container->renderGate().frameInFlight);
    EXPECT_FALSE(container->renderGate().pendingDraw);
    container->show();
    PreviewApplication::settleEvents();
    turnTheClock(1);
    runRenders();

    window.showMinimized();
    PreviewApplication::settleEvents();
    const int before = container->submittedFrames();
    container->requestGatedDraw();
    container->handleDisplayLinkTick(7000);
    EXPECT_EQ(container->submittedFrames(), before);
    EXPECT_FALSE(container->renderGate().pendingDraw);
}

TEST_F(FrameLoopTest, ADrawMissingItsFrameReleasesTheGate)
{
    // A seek flushes the picture: there is nothing to draw until the next one is taken. The draw is
    // asked for as the flush arrives, before the host hears of it; on a fast machine the seek's next
    // picture may follow in the same turn of the event loop.
    auto& source = container->frameSource();
    const auto hostHandler = source.onSequenceFlushed;
    bool drawnWithoutPicture = false;
    source.onSequenceFlushed = [&] {
        if (!drawnWithoutPicture && !source.lastPixelBuffer()) {
            drawnWithoutPicture = true;
            const int submitted = container->submittedFrames();
            container->requestGatedDraw();
            EXPECT_EQ(container->submittedFrames(), submitted);
            EXPECT_FALSE(container->renderGate().frameInFlight);
            EXPECT_FALSE(container->renderGate().pendingDraw);
        }
        hostHandler();
    };
    rig.player->seek(1.0, 0, 0);
    EXPECT_TRUE(rig.waitFor([&] { return drawnWithoutPicture; }));
    source.onSequenceFlushed = hostHandler;
}

TEST_F(FrameLoopTest, SlowFramesAreReportedAroundBothThresholdsAtMostOncePerSecond)
{
    std::vector<LogRecord> lines;
    const ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "VideoPreview")
            lines.push_back(record);
    });
    std::vector<nlohmann::json> breadcrumbs;
    const struct {
        const char* name;
        std::array<double, 7> stages;
        bool reported;
    } cases[] = {
        { "total 110 with a drawable stage of 85", { 5, 5, 85, 5, 5, 5, 0 }, true },
        { "total 119.9, no stage of 80", { 20, 20, 20, 20, 20, 19.9, 0 }, false },
        { "total 120.1, no stage of 80", { 20, 20, 20, 20, 20, 20.1, 0 }, true },
        { "a stage of 79.9", { 79.9, 1, 1, 1, 1, 1, 1 }, false },
        { "a stage of 80.1", { 1, 80.1, 1, 1, 1, 1, 1 }, true },
    };
    double start = 6000;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        lines.clear();
        breadcrumbs.clear();
        const ScopedBreadcrumbSink sink([&](std::string_view category, std::string_view message, const nlohmann::json& data) {
            if (category == "preview" && message == "slow preview draw")
                breadcrumbs.push_back(data);
        });
        stageClock.scriptDraw(start += 2, testCase.stages);
        const int submitted = container->submittedFrames();
        container->requestGatedDraw();
        ASSERT_EQ(container->submittedFrames(), submitted + 1);
        runRenders();
        EXPECT_EQ(lines.size(), testCase.reported ? 1u : 0u);
        EXPECT_EQ(breadcrumbs.size(), testCase.reported ? 1u : 0u);
    }

    // The first case's line and breadcrumb in full.
    lines.clear();
    breadcrumbs.clear();
    {
        const ScopedBreadcrumbSink sink([&](std::string_view, std::string_view, const nlohmann::json& data) { breadcrumbs.push_back(data); });
        stageClock.scriptDraw(start += 2, { 5, 5, 85, 5, 5, 5, 0 });
        container->requestGatedDraw();
        runRenders();
        // A second slow frame half a second later is not reported; one a second after the first is.
        stageClock.scriptDraw(start += 0.5, { 5, 5, 85, 5, 5, 5, 0 });
        container->requestGatedDraw();
        runRenders();
        EXPECT_EQ(lines.size(), 1u);
        stageClock.scriptDraw(start += 0.5, { 5, 5, 85, 5, 5, 5, 0 });
        container->requestGatedDraw();
        runRenders();
        EXPECT_EQ(lines.size(), 2u);
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].subsystem, "com.kestrovane");
    EXPECT_EQ(lines[0].message,
        "slow_preview_draw mode=idle quality=idle totalMs=110.00 sourceImageMs=5.00 transformMs=5.00 drawableImageMs=85.00 metalSubmitMs=5.00 "
        "overlayMs=5.00 diagnosticsMs=5.00 backgroundMs=0.00 drawable=320x160 source=16x8 frameItem=0.000 overlaySource=0.000");
    ASSERT_EQ(breadcrumbs.size(), 2u);
    const nlohmann::json& data = breadcrumbs[0];
    for (const char* key : { "mode", "quality", "total_ms", "source_image_ms", "transform_ms", "drawable_image_ms", "metal_submit_ms", "overlay_ms",
             "diagnostics_ms", "background_ms", "drawable_width", "drawable_height", "source_width", "source_height" })
        EXPECT_TRUE(data.contains(key)) << key;
    EXPECT_EQ(data.size(), 14u);
    EXPECT_EQ(data["mode"], "idle");
    EXPECT_NEAR(data["drawable_image_ms"].get<double>(), 85, 1e-6);
    EXPECT_EQ(data["drawable_width"], 320);

    // Without a sink nothing is recorded, and the line is still written.
    lines.clear();
    stageClock.scriptDraw(start += 2, { 5, 5, 85, 5, 5, 5, 0 });
    container->requestGatedDraw();
    runRenders();
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(breadcrumbs.size(), 2u);
}

TEST_F(FrameLoopTest, OneTickAtRestWithNothingToRefreshPausesTheLink)
{
    ASSERT_NE(container->frameScheduler().displayLink(), nullptr);
    EXPECT_FALSE(container->previewNeedsImmediateRefresh());
    container->frameScheduler().displayLink()->setPaused(false);
    const int submitted = container->submittedFrames();
    container->handleDisplayLinkTick(5001);
    EXPECT_TRUE(container->frameScheduler().displayLink()->isPaused());
    EXPECT_EQ(container->submittedFrames(), submitted);

    // A live edit keeps it running.
    container->frameScheduler().displayLink()->setPaused(false);
    rig.editor->previewCoordinator().activePreviewInteractions.insert(PreviewRefreshKind::look);
    container->handleDisplayLinkTick(5002);
    EXPECT_FALSE(container->frameScheduler().displayLink()->isPaused());
    rig.editor->previewCoordinator().activePreviewInteractions.clear();
}

TEST_F(FrameLoopTest, MotionOnlyRefreshesDuringPlaybackAreSpacedByAThirtiethOfASecond)
{
    setProject([](Project& project) { project.zoomSpans = { zoomSpan(0, 2) }; });
    // Playing while the player stands: no new picture comes, only the camera moves.
    rig.editor->playback().isPlaying().set(true);
    runRenders();
    std::vector<double> refreshedAt;
    for (int tick = 0; tick < 12; ++tick) {
        const double host = 8000 + tick / 60.0;
        container->handleDisplayLinkTick(host);
        runRenders();
        if (refreshedAt.empty() || container->lastPlaybackMotionOnlyRefreshHostTime() != refreshedAt.back())
            refreshedAt.push_back(container->lastPlaybackMotionOnlyRefreshHostTime());
    }
    EXPECT_EQ(refreshedAt.size(), 6u);
    for (std::size_t index = 1; index < refreshedAt.size(); ++index)
        EXPECT_GE(refreshedAt[index] - refreshedAt[index - 1], 1.0 / 30 - 1e-9);

    // A tick at host time 0 spaces by the clock's now.
    stageClock.script({ 9000 });
    container->handleDisplayLinkTick(0);
    EXPECT_EQ(container->lastPlaybackMotionOnlyRefreshHostTime(), 9000);
    runRenders();
    rig.editor->playback().isPlaying().set(false);
}

TEST_F(FrameLoopTest, TheRenderedTimeIsThePlayersOnlyWhilePlayingAndNotScrubbing)
{
    auto& editor = *rig.editor;
    const double host = rig.surroundings.clock.continuousNow();
    EXPECT_FALSE(container->previewRenderedCompositionTime(editor, host));
    editor.playback().isPlaying().set(true);
    ASSERT_TRUE(container->previewRenderedCompositionTime(editor, host));
    EXPECT_NEAR(*container->previewRenderedCompositionTime(editor, host), 0, 1e-9);
    editor.playback().isPreviewScrubbing().set(true);
    EXPECT_FALSE(container->previewRenderedCompositionTime(editor, host));
    editor.playback().isPreviewScrubbing().set(false);

    // Past the end of the clips: held to their length.
    setProject([](Project& project) { project.clips = { compositionClip(0, 1) }; });
    rig.seek(1.5);
    EXPECT_NEAR(*container->previewRenderedCompositionTime(editor, rig.surroundings.clock.continuousNow()), 1, 1e-9);
    editor.playback().isPlaying().set(false);
    // Paused, the overlays follow the playback clock: the playhead.
    editor.playback().currentTime().set(0.25);
    EXPECT_NEAR(container->previewRenderedDisplayTime(editor, host), 0.25, 1e-9);
    EXPECT_NEAR(container->previewDisplayClockSourceTime(editor, host), 0.25, 1e-9);
}

TEST_F(FrameLoopTest, TheCameraFollowsTheSpansEvenWhenOneIsReplacedWithoutANewDate)
{
    auto& editor = *rig.editor;
    EXPECT_EQ(container->previewZoomTransform(editor, 0.5), ZoomTransform::identity());

    setProject([](Project& project) { project.zoomSpans = { zoomSpan(0, 2, ZoomMode::manual, 2) }; });
    const ZoomTransform first = container->previewZoomTransform(editor, 1);
    EXPECT_GT(first.scale, 1.5);
    const auto* planned = container->zoomPlaybackPlan(editor).spans.data();
    container->previewZoomTransform(editor, 1);
    EXPECT_EQ(container->zoomPlaybackPlan(editor).spans.data(), planned) << "an unchanged project reuses its plan";

    // The same count, the same date and revision, another span.
    const Iso8601::Instant date = editor.project->updatedAt;
    setProject([&](Project& project) {
        project.zoomSpans = { zoomSpan(0, 2, ZoomMode::manual, 3) };
        project.updatedAt = date;
    });
    EXPECT_GT(container->previewZoomTransform(editor, 1).scale, first.scale + 0.3);
}

TEST_F(FrameLoopTest, MotionBetweenFramesNeedsAFrameAndSomethingThatMoves)
{
    const auto click = ClickEvent {};
    const struct {
        const char* name;
        std::function<void(Project&, EditorViewModel&)> set;
        bool moves;
    } cases[] = {
        { "nothing", [](Project&, EditorViewModel&) {}, false },
        { "a zoom span", [](Project& p, EditorViewModel&) { p.zoomSpans = { zoomSpan(0, 1) }; }, true },
        { "captions without a transcript", [](Project& p, EditorViewModel&) { p.captionsEnabled = true; }, false },
        { "captions with a transcript", [](Project& p, EditorViewModel&) {
             p.captionsEnabled = true;
             p.transcript = helloWorldDocument();
         },
            true },
        { "smoothed clicks, only raw ones cached", [click](Project& p, EditorViewModel& e) {
             p.clickHighlightEnabled = true;
             p.cursorMotionSmoothingEnabled = true;
             e.look().setRecordedClickEvents({}, { click });
         },
            false },
        { "smoothed clicks cached", [click](Project& p, EditorViewModel& e) {
             p.clickHighlightEnabled = true;
             p.cursorMotionSmoothingEnabled = true;
             e.look().setRecordedClickEvents({ click }, {});
         },
            true },
        { "raw clicks cached", [click](Project& p, EditorViewModel& e) {
             p.clickHighlightEnabled = true;
             p.cursorMotionSmoothingEnabled = false;
             e.look().setRecordedClickEvents({}, { click });
         },
            true },
        { "keystrokes without events", [](Project& p, EditorViewModel&) {
             p.keystrokeOverlayEnabled = true;
             p.keystrokeRecording = KeystrokeRecording {};
         },
            false },
    };
    const Project original = *rig.editor->project;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Project project = original;
        rig.editor->look().setRecordedClickEvents({}, {});
        project.cursorEnabled = false;
        testCase.set(project, *rig.editor);
        rig.editor->project.set(std::move(project));
        EXPECT_EQ(container->shouldUpdatePlaybackMotionEveryDisplayTick(*rig.editor), testCase.moves);
    }
    // Without a decoded frame nothing moves.
    container->frameSource().detach();
    EXPECT_FALSE(container->shouldUpdatePlaybackMotionEveryDisplayTick(*rig.editor));
}

TEST_F(FrameLoopTest, AMosaicRegionShowsWhenTheDecodedFramesOwnTimeLiesInItsRange)
{
    setProject([](Project& project) { project.annotations = { shownDuring(mosaicAnnotation(), 0.2, 0.5, project.clips) }; });
    const auto track = container->videoMosaicTrack(*rig.editor);
    ASSERT_TRUE(track);
    // The host takes the frame at the playhead after each seek.
    const auto frameAt = [&](double time) {
        rig.editor->playback().currentTime().set(time);
        rig.seek(time);
        return rig.waitFor([&] { return container->frameSource().lastPixelBuffer() && container->frameSource().lastItemTime() == time; });
    };
    ASSERT_TRUE(frameAt(0.4));
    rig.editor->playback().currentTime().set(0.5);
    const double host = rig.surroundings.clock.continuousNow();
    // The playhead at the range's end does not count; the frame's own 0.4 s does.
    EXPECT_EQ(container->activeVideoMosaicRects(*rig.editor, *track, host).size(), 1u);
    ASSERT_TRUE(frameAt(1.0));
    EXPECT_TRUE(container->activeVideoMosaicRects(*rig.editor, *track, host).empty());
    rig.editor->playback().currentTime().set(0.3);
    EXPECT_EQ(container->activeVideoMosaicRects(*rig.editor, *track, host).size(), 1u);

    // A screenshot project, or a video without mosaic annotations, has no mosaic.
    setProject([](Project& project) { project.annotations = { rectangleAnnotation() }; });
    EXPECT_FALSE(container->videoMosaicTrack(*rig.editor));
}

}
