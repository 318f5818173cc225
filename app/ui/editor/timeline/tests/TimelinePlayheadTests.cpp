#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/timeline/PlayheadCoreView.h"
#include "app/ui/editor/timeline/SmoothTimelinePlayheadView.h"
#include "app/ui/editor/timeline/TimelinePlayheadAutoScroll.h"
#include "tests/support/OwnedApplicationTest.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessibilityHidden.h"

#include <QApplication>
#include <QPaintEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kestrovane::TimelinePlayheadTests {

using namespace kestrovane::test;

// Frame links whose ticks the test delivers.
struct ManualLinks {
    struct Link final : DisplayTickSource {
        Link(ManualLinks& owner, FrameRateRange range, Tick tick)
            : owner(owner)
            , range(range)
            , tick(std::move(tick))
        {
            owner.live.push_back(this);
        }
        ~Link() override { std::erase(owner.live, this); }
        FrameRateRange preferredFrameRateRange() const override { return range; }
        bool isPaused() const override { return paused; }
        void setPaused(bool value) override { paused = value; }
        ManualLinks& owner;
        FrameRateRange range;
        Tick tick;
        bool paused = true;
    };
    std::vector<Link*> live;
    int made = 0;

    void tick(double target)
    {
        if (!live.empty()) {
            const auto deliver = live.front()->tick;
            deliver(target);
        }
    }
};

// Paint events a row beneath the playhead receives, with the areas they repaint.
struct PaintedRow final : QWidget {
    using QWidget::QWidget;
    std::vector<QRect> painted;
    void paintEvent(QPaintEvent* event) override { painted.push_back(event->rect()); }
};

struct PlayheadTest : test::OwnedApplicationTest {
    VideoEditor video { {}, { clipOver(0, 60) } };
    ManualLinks links;
    bool reducesMotion = false;
    std::vector<double> scrolls;
    QWidget host;
    PaintedRow* row = nullptr;
    SmoothTimelinePlayheadView* playhead = nullptr;

    static constexpr double padding = 12;
    static constexpr double viewport = 1000;

    PlayheadTest()
    {
        host.resize(static_cast<int>(viewport + 2 * padding), 200);
        row = new PaintedRow(&host);
        row->setGeometry(0, 0, host.width(), 200);
        playhead = new SmoothTimelinePlayheadView(
            { .clock = &video.surroundings.clock,
                .makeDisplayLink =
                    [this](FrameRateRange range, DisplayTickSource::Tick tick) {
                        ++links.made;
                        return std::make_unique<ManualLinks::Link>(links, range, std::move(tick));
                    },
                .screenRefreshRate = [](const QWidget&) { return 144.0; },
                .reducesMotion = [this] { return reducesMotion; } },
            &host);
    }

    SmoothTimelinePlayheadView::Inputs inputs(double offset = 0, double width = 6000, double duration = 60)
    {
        return { .viewModel = video.editor,
            .timelineWidth = width,
            .duration = duration,
            .sidePadding = padding,
            .contentOffsetX = offset,
            .shouldAutoScroll = true,
            .onAutoScroll = [this](double target) { scrolls.push_back(target); },
            .playheadTop = 10,
            .playheadHeight = 100,
            .isHovering = false,
            .displayScale = 1 };
    }
    void play(double from)
    {
        auto& playback = video.editor->playback();
        playback.isPlaying().set(true);
        playback.setPlaybackIntent(PlaybackIntent::playing);
        playback.anchorPlaybackDisplayClock(from, playback.playbackHostNow(), true);
    }
    void pause(double at)
    {
        auto& playback = video.editor->playback();
        playback.isPlaying().set(false);
        playback.setPlaybackIntent(PlaybackIntent::paused);
        playback.anchorPlaybackDisplayClock(at, playback.playbackHostNow(), false);
        playback.currentTime().set(at);
    }
    double now() const { return video.surroundings.clock.continuousNow(); }
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
};

TEST_F(PlayheadTest, TheFrameLinkRunsExactlyWhileInAWindowWithALivingModelThatPlays)
{
    play(1);
    playhead->apply(inputs());
    EXPECT_FALSE(playhead->hasDisplayLink()) << "no window yet";

    host.show();
    settle();
    ASSERT_TRUE(playhead->hasDisplayLink()) << "made on entering the window";
    EXPECT_EQ(playhead->displayLink()->preferredFrameRateRange(), (FrameRateRange { 60, 60, 60 }));
    EXPECT_FALSE(playhead->displayLink()->isPaused());

    pause(2);
    EXPECT_TRUE(playhead->hasDisplayLink()) << "until its next tick";
    links.tick(now());
    EXPECT_FALSE(playhead->hasDisplayLink()) << "the first tick after pausing removes it";
    playhead->apply(inputs());
    EXPECT_FALSE(playhead->hasDisplayLink());

    play(2);
    host.hide();
    playhead->apply(inputs());
    EXPECT_FALSE(playhead->hasDisplayLink()) << "out of the window";
    host.show();
    settle();
    EXPECT_TRUE(playhead->hasDisplayLink());
    EXPECT_EQ(links.made, 2);

    // The model goes: the next tick reads nothing of it and stops.
    const std::weak_ptr<EditorViewModel> model = video.editor;
    video.editor.reset();
    ASSERT_TRUE(model.expired());
    links.tick(now());
    EXPECT_FALSE(playhead->hasDisplayLink());
}

TEST_F(PlayheadTest, ThePlayheadTakesNoPointerAndTellsAssistiveTechnologyNothing)
{
    host.show();
    pause(3);
    auto paused = inputs();
    paused.shouldAutoScroll = false;
    playhead->apply(paused);
    ASSERT_TRUE(playhead->isVisible());
    const QPoint onTheLine = playhead->geometry().center();
    EXPECT_EQ(host.childAt(onTheLine), row) << "a click on the drawing reaches the row below";
    EXPECT_TRUE(isHiddenFromAccessibility(*playhead));
}

TEST_F(PlayheadTest, ThePlayheadHidesOnceMoreThanHalfItsWidthLeavesTheWindow)
{
    host.show();
    settle();
    struct Case {
        const char* name;
        double x;
        bool shown;
    };
    const double offset = 2000;
    for (const Case& testCase : std::vector<Case> { { "half out on the left", -14, true }, { "beyond on the left", -14.5, false },
             { "half out on the right", viewport + 14, true }, { "beyond on the right", viewport + 14.5, false }, { "inside", 400, true } }) {
        SCOPED_TRACE(testCase.name);
        pause((offset + testCase.x) / 100);
        auto paused = inputs(offset);
        paused.shouldAutoScroll = false;
        playhead->apply(paused);
        EXPECT_EQ(playhead->isPlayheadShown(), testCase.shown);
        EXPECT_EQ(playhead->isVisible(), testCase.shown);
        if (testCase.shown && testCase.x == std::round(testCase.x)) {
            EXPECT_EQ(playhead->lineX(), padding + testCase.x) << "the line's centre";
        }
    }

    // A duration of 0 counts as a tenth of a second: 100 points over 0.1 s puts 0.05 s at 50.
    pause(0.05);
    playhead->apply(inputs(0, 100, 0));
    EXPECT_EQ(playhead->lineX(), padding + 50);
}

TEST_F(PlayheadTest, TheAutoScrollMarginGrowsWithTheViewportBetweenItsLimits)
{
    struct Case {
        double viewport;
        double margin;
    };
    for (const Case& testCase : std::vector<Case> { { 100, 36 }, { 300, 72 }, { 1000, 180 } }) {
        SCOPED_TRACE(testCase.viewport);
        EXPECT_DOUBLE_EQ(TimelinePlayheadAutoScroll::margin(testCase.viewport), testCase.margin);
    }
}

TEST_F(PlayheadTest, AutoScrollFollowsAtTheRightMarginJumpsBackToTheLeftAndStaysInTheContent)
{
    struct Case {
        const char* name;
        double playheadX;
        double timelineWidth;
        double offset;
        std::optional<double> target;
    };
    // Viewport 1000: margins of 180.
    for (const Case& testCase : std::vector<Case> {
             { "between the margins", 500, 6000, 0, std::nullopt },
             { "past the right margin", 850, 6000, 0, 30 },
             { "behind the window after a seek back", 1000, 6000, 3000, 820 },
             { "at the end", 5990, 6000, 4900, 5000 },
             { "the content fits", 950, 1000, 0, std::nullopt },
             { "a point's change", 821, 6000, 0, std::nullopt },
             { "just over a point", 821.5, 6000, 0, 1.5 },
         }) {
        SCOPED_TRACE(testCase.name);
        const auto target = TimelinePlayheadAutoScroll::target(testCase.playheadX, 1000, testCase.timelineWidth, testCase.offset);
        ASSERT_EQ(target.has_value(), testCase.target.has_value());
        if (target) {
            EXPECT_DOUBLE_EQ(*target, *testCase.target);
        }
    }
}

TEST_F(PlayheadTest, ScrollRequestsWhilePlayingComeAtMostThirtyTimesASecond)
{
    host.show();
    settle();
    play(9);
    playhead->apply(inputs());
    ASSERT_EQ(scrolls.size(), 1u) << "900 is past the right margin of 820";
    EXPECT_DOUBLE_EQ(scrolls[0], 80);
    video.surroundings.clock.advance(0.02);
    links.tick(now());
    EXPECT_EQ(scrolls.size(), 1u) << "within a thirtieth of a second";
    video.surroundings.clock.advance(0.02);
    links.tick(now());
    ASSERT_EQ(scrolls.size(), 2u);
    EXPECT_NEAR(scrolls[1], 80 + 4, 1e-6) << "followed by 0.04 s of playback";

    // Not asked to, it never scrolls.
    auto still = inputs();
    still.shouldAutoScroll = false;
    playhead->apply(still);
    video.surroundings.clock.advance(1);
    links.tick(now());
    EXPECT_EQ(scrolls.size(), 2u);
}

TEST_F(PlayheadTest, ATickMovesTheStripWithoutRepaintingTheRowsOrRedrawingThePlayhead)
{
    host.show();
    settle();
    play(2);
    auto playing = inputs();
    playing.shouldAutoScroll = false;
    playhead->apply(playing);
    settle();
    const int rebuilds = playhead->pictureRebuilds();
    const QRect before = playhead->geometry();
    row->painted.clear();
    video.surroundings.clock.advance(0.5);
    links.tick(now());
    settle();
    const QRect after = playhead->geometry();
    EXPECT_EQ(after.left() - before.left(), 50);
    EXPECT_EQ(playhead->pictureRebuilds(), rebuilds);
    // The row redraws at most what the strip uncovered and covers, never the rest of it.
    const QRegion touched = QRegion(before) + QRegion(after);
    for (const QRect& area : row->painted)
        EXPECT_TRUE(touched.contains(area)) << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
}

TEST_F(PlayheadTest, HoverEnlargesTheHandleAndUnderReducedMotionOnlyDeepensItsShadow)
{
    EXPECT_EQ(PlayheadCoreView::handleScale(1, false), 1.12);
    EXPECT_EQ(PlayheadCoreView::handleScale(1, true), 1);
    EXPECT_EQ(PlayheadCoreView::handleScale(0, false), 1);
    EXPECT_DOUBLE_EQ(PlayheadCoreView::handleScale(0.5, false), 1.06) << "halfway through the hover motion";

    playhead->apply(inputs());
    const int rebuilds = playhead->pictureRebuilds();
    const QImage resting = playhead->picture();
    auto hovered = inputs();
    hovered.isHovering = true;
    playhead->apply(hovered);
    EXPECT_EQ(playhead->pictureRebuilds(), rebuilds + 1);
    const QImage enlarged = playhead->picture();
    playhead->apply(hovered);
    EXPECT_EQ(playhead->pictureRebuilds(), rebuilds + 1) << "the same look is not drawn again";

    reducesMotion = true;
    auto reduced = inputs();
    playhead->apply(reduced);
    reduced.isHovering = true;
    playhead->apply(reduced);
    const QImage shadowOnly = playhead->picture();

    // The handle's widest row: grown by 1.12 when hovered, its own 14 points under reduced motion.
    auto opaqueWidth = [](const QImage& picture, int row) {
        int count = 0;
        for (int x = 0; x < picture.width(); ++x)
            count += picture.pixelColor(x, row).alpha() > 200;
        return count;
    };
    const int row = static_cast<int>(PlayheadCoreView::overhang) + 6;
    EXPECT_EQ(opaqueWidth(resting, row), 14);
    EXPECT_EQ(opaqueWidth(shadowOnly, row), 14);
    EXPECT_GE(opaqueWidth(enlarged, row), 15);
    // The deeper shadow shows just beside the handle.
    const int beside = static_cast<int>(PlayheadCoreView::width / 2 + 7 + 2);
    EXPECT_GT(shadowOnly.pixelColor(beside, row + 1).alpha(), resting.pixelColor(beside, row + 1).alpha());
}

}
