#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/ui/editor/layout/ModernEditorLayout.h"
#include "app/ui/editor/layout/tests/EditorLayoutTestSupport.h"

#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"
#include "app/ui/editor/layout/EditDraftRestoredBanner.h"
#include "app/ui/editor/layout/EditorTimeline.h"
#include "app/ui/editor/annotations/ScreenshotDrawToolbar.h"
#include "app/ui/editor/timeline/TimelineView.h"
#include "app/ui/editor/timeline/TimelineZoomGlide.h"

#include <QTest>

#include <cmath>
#include <limits>

namespace kestrovane::ModernEditorLayoutTests {

using namespace kestrovane::test;

using LayoutTest = EditorLayoutTest;

TEST_F(LayoutTest, AVideoShowsThePreviewTheTimelineBlockAndTheInspector)
{
    LayoutHost host;
    host.layout->show();
    settleLayout();
    auto& layout = *host.layout;
    ASSERT_NE(layout.timeline(), nullptr);
    ASSERT_NE(layout.keyMonitor(), nullptr);
    EXPECT_EQ(layout.inspector()->width(), 360);
    EXPECT_EQ(layout.inspector()->x(), 1400 - 360);
    EXPECT_EQ(layout.inspector()->height(), 900);
    EXPECT_EQ(layout.inspector()->topContentInset(), 24);
    EXPECT_EQ(layout.inspector()->trailingContentInset(), 24);
    const QRect preview(layout.previewArea()->mapTo(&layout, QPoint()), layout.previewArea()->size());
    EXPECT_EQ(preview, QRect(24, 24, 1400 - 360 - 48, preview.height()));
    const auto& block = namedChild(layout, "editor_timelineBlock");
    EXPECT_EQ(block.mapTo(&layout, QPoint()).y(), preview.bottom() + 1 + 16);
    EXPECT_EQ(block.mapTo(&layout, QPoint(0, block.height())).y(), 900 - 24);
    EXPECT_TRUE(layout.playbackBarRow()->isVisible());
    EXPECT_FALSE(layout.videoDrawToolbarRow()->isVisible());
    EXPECT_EQ(layout.timeline()->height(), 156);
    EXPECT_EQ(layout.timeline()->width(), preview.width());
    EXPECT_EQ(layout.keyMonitor()->size(), QSize(0, 0));
    // The timeline told the layout its visible width when it appeared.
    EXPECT_GT(layout.timelineViewportWidth(), 1);
    EXPECT_TRUE(saveScreenshot(layout, "video-editor.png"));

    // The main column takes every change of the window's size; the inspector keeps its width.
    layout.resize(1000, 700);
    settleLayout();
    EXPECT_EQ(layout.inspector()->width(), 360);
    EXPECT_EQ(layout.previewArea()->width(), 1000 - 360 - 48);
}

TEST_F(LayoutTest, AScreenshotShowsTheFullWidthDrawingToolbarAndNoTimeline)
{
    LayoutHost host({}, MediaKind::screenshot);
    host.layout->show();
    settleLayout();
    auto& layout = *host.layout;
    EXPECT_EQ(layout.timeline(), nullptr);
    EXPECT_EQ(layout.keyMonitor(), nullptr);
    EXPECT_EQ(layout.playbackBarRow(), nullptr);
    EXPECT_TRUE(layout.findChildren<QWidget*>("editor_keyMonitor").isEmpty());
    EXPECT_TRUE(layout.findChildren<QWidget*>("editor_timeline").isEmpty());
    ASSERT_NE(layout.drawToolbar(), nullptr);
    EXPECT_EQ(layout.drawToolbar()->width(), layout.previewArea()->width());
    EXPECT_EQ(layout.drawToolbar()->mapTo(&layout, QPoint()).x(), 24);
    EXPECT_TRUE(saveScreenshot(layout, "screenshot-editor.png"));
}

TEST_F(LayoutTest, TheDrawingToolbarTakesThePlaybackBarsPlaceCentred)
{
    LayoutHost host;
    host.layout->show();
    host.editor().activeDrawTool.set(DrawTool::arrow);
    settleLayout();
    auto& layout = *host.layout;
    ASSERT_TRUE(host.editor().annotations().showsVideoDrawToolbar());
    EXPECT_FALSE(layout.playbackBarRow()->isVisible());
    EXPECT_TRUE(layout.videoDrawToolbarRow()->isVisible());
    const auto& row = *layout.videoDrawToolbarRow();
    const QRect toolbar = layout.drawToolbar()->geometry();
    EXPECT_LE(std::abs(toolbar.center().x() - row.rect().center().x()), 1);
    // Drawing keeps the timeline and its zoom.
    EXPECT_TRUE(layout.timeline()->isVisible());

    host.editor().activeDrawTool.set(std::nullopt);
    settleLayout();
    EXPECT_TRUE(layout.playbackBarRow()->isVisible());
    EXPECT_FALSE(layout.videoDrawToolbarRow()->isVisible());
}

TEST_F(LayoutTest, TheTimelineIsAsHighAsTheRowsItShows)
{
    struct Case {
        std::optional<int> laneRows;
        bool captionMode;
        double height;
    };
    for (const Case& item : { Case { std::nullopt, false, 156 }, Case { 0, false, 196 }, Case { 1, false, 196 }, Case { 3, false, 248 },
             Case { std::nullopt, true, 208 }, Case { 1, true, 248 }, Case { 3, true, 300 } }) {
        EXPECT_DOUBLE_EQ(EditorTimeline::timelineHeight(item.laneRows, item.captionMode), item.height)
            << item.laneRows.value_or(-1) << " " << item.captionMode;
    }
    EXPECT_DOUBLE_EQ(EditorTimeline::laneHeight(std::nullopt), 0);

    // Caption mode changes the height at once, animations or not.
    LayoutHost host;
    host.layout->show();
    settleLayout();
    host.editor().captions().transcriptSession().isCaptionMode.set(true);
    settleLayout();
    EXPECT_EQ(host.layout->timeline()->height(), 208);
    host.editor().captions().transcriptSession().isCaptionMode.set(false);
    settleLayout();
    EXPECT_EQ(host.layout->timeline()->height(), 156);
}

TEST_F(LayoutTest, ZoomingKeepsTheScaleInRangeAndThePlayheadInTheMiddle)
{
    struct Case {
        const char* name;
        double timelineEnd;
        double playhead;
        double viewport;
        double scale;
        double zoom;
        double offset;
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    for (const Case& item : {
             Case { "above range", 60, 30, 500, 7, 4, 750 },
             Case { "below range", 60, 30, 500, 0.5, 1, 0 },
             Case { "playhead at start", 60, 0, 500, 3, 3, 0 },
             Case { "playhead at end", 60, 60, 500, 4, 4, 1500 },
             Case { "no viewport yet", 60, 60, 0, 4, 4, 3 },
             Case { "negative viewport", 60, 60, -20, 2, 2, 1 },
             Case { "not a number", 60, 30, 500, notANumber, 1, 0 },
             // A timeline shorter than 0.1 s counts as 0.1 s: the playhead at 0.05 s is half way.
             Case { "short timeline", 0.05, 0.05, 500, 2, 2, 250 },
         }) {
        LayoutHost host({ clipOver(0, item.timelineEnd) });
        host.editor().playback().currentTime().set(item.playhead);
        host.layout->onViewportWidthChange(item.viewport);
        host.layout->updateTimelineZoom(item.scale);
        EXPECT_DOUBLE_EQ(host.layout->timelineZoomScale(), item.zoom) << item.name;
        EXPECT_DOUBLE_EQ(host.layout->timelineContentOffsetX(), item.offset) << item.name;
    }
}

TEST_F(LayoutTest, FittingCentresThePaddedSelectionOrShowsTheWholeTimeline)
{
    struct Case {
        const char* name;
        std::optional<std::pair<double, double>> span;
        double zoom;
        double offset;
    };
    for (const Case& item : {
             Case { "nothing selected", std::nullopt, 1, 0 },
             Case { "zero length after clamping", std::pair { 120.0, 130.0 }, 1, 0 },
             Case { "middle tenth", std::pair { 45.0, 55.0 }, 4, 750 },
             Case { "a third of it", std::pair { 60.0, 92.0 }, 2.5, 700 },
             Case { "at the end", std::pair { 80.0, 100.0 }, 4, 1500 },
         }) {
        LayoutHost host({ clipOver(0, 100) });
        host.layout->onViewportWidthChange(500);
        host.layout->updateTimelineZoom(3);
        if (item.span)
            host.selectZoomSpan(item.span->first, item.span->second);
        host.layout->fitTimelineToSelectionOrViewport();
        EXPECT_DOUBLE_EQ(host.layout->timelineZoomScale(), item.zoom) << item.name;
        EXPECT_DOUBLE_EQ(host.layout->timelineContentOffsetX(), item.offset) << item.name;
    }
}

TEST_F(LayoutTest, SteppingZoomsByAQuarterAndGlidesUnlessMotionIsReduced)
{
    LayoutHost host({ clipOver(0, 60) });
    host.layout->onViewportWidthChange(500);
    host.layout->stepTimelineZoom(+1);
    EXPECT_DOUBLE_EQ(host.layout->timelineZoomScale(), 1.25);
    host.layout->stepTimelineZoom(+1);
    EXPECT_DOUBLE_EQ(host.layout->timelineZoomScale(), 1.5625);
    host.layout->stepTimelineZoom(-1);
    EXPECT_DOUBLE_EQ(host.layout->timelineZoomScale(), 1.25);
    for (int step = 0; step < 4; ++step)
        host.layout->stepTimelineZoom(-1);
    EXPECT_DOUBLE_EQ(host.layout->timelineZoomScale(), 1);

    LayoutHost moving({ clipOver(0, 60) }, MediaKind::video, false);
    moving.layout->onViewportWidthChange(500);
    moving.layout->stepTimelineZoom(+1);
    EXPECT_TRUE(moving.layout->zoomGlide().isGliding());
    EXPECT_DOUBLE_EQ(moving.layout->zoomGlide().target().zoomScale, 1.25);
    EXPECT_LT(moving.layout->timelineZoomScale(), 1.25);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !moving.layout->zoomGlide().isGliding(); }, 3000));
    EXPECT_DOUBLE_EQ(moving.layout->timelineZoomScale(), 1.25);
}

TEST_F(LayoutTest, AClickOnEmptySpaceClearsOnlyASelectedZoomSpan)
{
    LayoutHost host;
    host.layout->show();
    settleLayout();
    auto& column = namedChild(*host.layout, "editor_mainColumn");
    int announced = 0;
    const auto watch = host.editor().objectWillChange().connect([&] { ++announced; });
    QTest::mouseClick(&column, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseClick(host.layout->previewArea(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(announced, 0);

    host.selectZoomSpan(10, 20);
    ASSERT_TRUE(host.editor().zoom().selectedZoomSpanId()->has_value());
    QTest::mouseClick(&column, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(host.editor().zoom().selectedZoomSpanId()->has_value());
}

TEST_F(LayoutTest, ThePreviewCarriesTheRestoredEditsBanner)
{
    LayoutHost host;
    host.editor().restoredDraftNotice.set(EditDraftRestoredNotice::boundToOriginal);
    host.layout->show();
    settleLayout();
    auto* banner = host.layout->restoredDraftBanner()->banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->parentWidget(), host.layout->previewArea());
}

}
