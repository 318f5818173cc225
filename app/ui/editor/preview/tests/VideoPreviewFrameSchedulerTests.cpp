#include "app/ui/editor/preview/VideoPreviewFrameScheduler.h"
#include "app/ui/editor/preview/tests/PreviewTestSupport.h"

#include <QMoveEvent>
#include <QWidget>

#include <limits>

namespace kestrovane::VideoPreviewFrameSchedulerTests {

using namespace kestrovane::test;
using WindowState = VideoPreviewFrameScheduler::WindowState;

struct SchedulerTest : ::testing::Test {
    PreviewApplication application;
    ManualClock clock;
    MainExecutor executor { clock };
    ManualDisplayLinks links;
    QWidget window;
    std::vector<double> ticks;
    int deferredDraws = 0;

    SchedulerTest()
    {
        window.resize(200, 120);
        window.show();
        PreviewApplication::settleEvents();
    }

    std::unique_ptr<VideoPreviewFrameScheduler> makeScheduler(VideoPreviewFrameScheduler::Environment environment)
    {
        auto scheduler = std::make_unique<VideoPreviewFrameScheduler>(std::move(environment));
        scheduler->onDisplayTick = [this](double time) { ticks.push_back(time); };
        scheduler->onDeferredWindowMotionDraw = [this] { ++deferredDraws; };
        return scheduler;
    }
    std::unique_ptr<VideoPreviewFrameScheduler> makeScheduler() { return makeScheduler(manualSchedulerEnvironment(executor, links)); }

    QWindow* handle() { return window.windowHandle(); }

    void move()
    {
        QMoveEvent event(QPoint(10, 10), QPoint(0, 0));
        QCoreApplication::sendEvent(handle(), &event);
    }
};

TEST_F(SchedulerTest, TheLinkRunsAtTheScreensRateCappedAtSixty)
{
    const struct {
        const char* name;
        double refreshRate;
        FrameRateRange expected;
    } cases[] = {
        { "120 Hz", 120, { 30, 60, 60 } },
        { "60 Hz", 60, { 30, 60, 60 } },
        { "24 Hz", 24, { 24, 24, 24 } },
        { "0 Hz", 0, { 30, 60, 60 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto environment = manualSchedulerEnvironment(executor, links);
        environment.screenRefreshRate = [rate = testCase.refreshRate](const QWindow&) { return std::optional(rate); };
        auto scheduler = makeScheduler(environment);
        scheduler->syncDisplayLink(handle(), true, true);
        ASSERT_NE(scheduler->displayLink(), nullptr);
        EXPECT_EQ(scheduler->displayLink()->preferredFrameRateRange(), testCase.expected);
        EXPECT_FALSE(scheduler->displayLink()->isPaused());
    }
}

TEST_F(SchedulerTest, RepeatedSyncsOnlyTogglePauseAndNoWindowOrNoVideoDropsTheLink)
{
    auto scheduler = makeScheduler();
    scheduler->syncDisplayLink(handle(), true, false);
    DisplayTickSource* link = scheduler->displayLink();
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isPaused());
    scheduler->syncDisplayLink(handle(), true, true);
    EXPECT_EQ(scheduler->displayLink(), link);
    EXPECT_FALSE(link->isPaused());
    scheduler->syncDisplayLink(handle(), true, false);
    EXPECT_EQ(scheduler->displayLink(), link);
    EXPECT_TRUE(link->isPaused());
    EXPECT_EQ(links.made, 1);

    scheduler->syncDisplayLink(nullptr, true, true);
    EXPECT_EQ(scheduler->displayLink(), nullptr);
    scheduler->syncDisplayLink(handle(), true, true);
    EXPECT_EQ(links.made, 2);
    // A screenshot project has no link.
    scheduler->syncDisplayLink(handle(), false, true);
    EXPECT_EQ(scheduler->displayLink(), nullptr);
    EXPECT_TRUE(links.links().empty());
}

TEST_F(SchedulerTest, AWindowWithoutAnyScreenGetsNoLink)
{
    auto environment = manualSchedulerEnvironment(executor, links);
    environment.screenRefreshRate = [](const QWindow&) { return std::optional<double>(); };
    auto scheduler = makeScheduler(environment);
    scheduler->syncDisplayLink(handle(), true, true);
    EXPECT_EQ(scheduler->displayLink(), nullptr);
    EXPECT_EQ(links.made, 0);
}

TEST_F(SchedulerTest, TicksOfAVisibleWindowCarryTheirTargetTimeOrNow)
{
    auto scheduler = makeScheduler();
    scheduler->syncWindowMotionObservation(handle());
    scheduler->syncDisplayLink(handle(), true, true);
    links.tick(1234.5);
    links.tick(0);
    links.tick(-3);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_EQ(ticks[0], 1234.5);
    EXPECT_EQ(ticks[1], clock.continuousNow());
    EXPECT_EQ(ticks[2], clock.continuousNow());
}

TEST_F(SchedulerTest, AHiddenMinimisedOrUnexposedWindowSwallowsTicksAndRefusesDraws)
{
    WindowState state { true, false, true };
    auto environment = manualSchedulerEnvironment(executor, links);
    environment.windowState = [&state](const QWindow&) { return state; };
    auto scheduler = makeScheduler(environment);
    // Without an observed window nothing is drawn.
    EXPECT_FALSE(scheduler->shouldDrawNow());
    scheduler->syncWindowMotionObservation(handle());
    scheduler->syncDisplayLink(handle(), true, true);
    EXPECT_TRUE(scheduler->shouldDrawNow());

    const struct {
        const char* name;
        WindowState state;
    } cases[] = {
        { "hidden", { false, false, true } },
        { "minimised", { true, true, true } },
        { "unexposed", { true, false, false } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state = testCase.state;
        links.tick(2000);
        EXPECT_TRUE(ticks.empty());
        EXPECT_FALSE(scheduler->shouldDrawNow());
    }
}

TEST_F(SchedulerTest, TheRealWindowsStateIsRead)
{
    auto scheduler = makeScheduler();
    scheduler->syncWindowMotionObservation(handle());
    scheduler->syncDisplayLink(handle(), true, true);
    EXPECT_TRUE(scheduler->shouldDrawNow());
    window.hide();
    PreviewApplication::settleEvents();
    links.tick(2000);
    EXPECT_TRUE(ticks.empty());
    EXPECT_FALSE(scheduler->shouldDrawNow());
}

TEST_F(SchedulerTest, ABurstOfMovesThrottlesDrawsAndEndsWithOneDeferredDraw)
{
    auto scheduler = makeScheduler();
    scheduler->syncWindowMotionObservation(handle());
    int allowed = 0;
    std::vector<double> allowedAt;
    for (int step = 0; step < 5; ++step) {
        move();
        EXPECT_TRUE(scheduler->isWindowMotionActive());
        // Draws asked at every 0.025 s between the moves.
        for (int request = 0; request < 2; ++request) {
            if (scheduler->shouldDrawNow()) {
                ++allowed;
                allowedAt.push_back(clock.continuousNow());
            }
            clock.advance(0.025);
            executor.runUntilIdle();
        }
    }
    // 0.05 s after the fifth move motion still lasts, and 0.119 s after it; 0.121 s after it, it has ended.
    EXPECT_TRUE(scheduler->isWindowMotionActive());
    EXPECT_EQ(deferredDraws, 0);
    clock.advance(0.069);
    executor.runUntilIdle();
    EXPECT_TRUE(scheduler->isWindowMotionActive());
    clock.advance(0.002);
    executor.runUntilIdle();
    EXPECT_FALSE(scheduler->isWindowMotionActive());
    EXPECT_EQ(deferredDraws, 1);

    ASSERT_GE(allowed, 2);
    for (std::size_t index = 1; index < allowedAt.size(); ++index)
        EXPECT_GE(allowedAt[index] - allowedAt[index - 1], VideoPreviewFrameScheduler::windowMotionMinimumDrawInterval - 1e-9);
    EXPECT_LT(allowed, 10);

    // Out of motion every draw is allowed, and no second deferred draw comes.
    EXPECT_TRUE(scheduler->shouldDrawNow());
    EXPECT_TRUE(scheduler->shouldDrawNow());
    clock.advance(1);
    executor.runUntilIdle();
    EXPECT_EQ(deferredDraws, 1);
}

TEST_F(SchedulerTest, MotionWithoutARefusedDrawEndsWithoutADeferredDraw)
{
    auto scheduler = makeScheduler();
    scheduler->syncWindowMotionObservation(handle());
    move();
    EXPECT_TRUE(scheduler->shouldDrawNow());
    clock.advance(0.2);
    executor.runUntilIdle();
    EXPECT_FALSE(scheduler->isWindowMotionActive());
    EXPECT_EQ(deferredDraws, 0);
}

TEST_F(SchedulerTest, AWindowShownAgainIsTickedAndDrawnAtOnce)
{
    auto scheduler = makeScheduler();
    scheduler->syncWindowMotionObservation(handle());
    window.hide();
    PreviewApplication::settleEvents();
    executor.runUntilIdle();
    EXPECT_TRUE(ticks.empty());
    EXPECT_EQ(deferredDraws, 0);

    window.show();
    PreviewApplication::settleEvents();
    executor.runUntilIdle();
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.back(), clock.continuousNow());
    EXPECT_GE(deferredDraws, 1);
}

TEST_F(SchedulerTest, TeardownDropsTheLinkTheObservationAndThePendingMotionEnd)
{
    auto scheduler = makeScheduler();
    scheduler->syncWindowMotionObservation(handle());
    scheduler->syncDisplayLink(handle(), true, true);
    move();
    EXPECT_TRUE(scheduler->shouldDrawNow());
    // Refused: a deferred draw would follow the motion's end.
    EXPECT_FALSE(scheduler->shouldDrawNow());
    scheduler->teardown();
    EXPECT_EQ(scheduler->displayLink(), nullptr);
    EXPECT_EQ(scheduler->observedWindow(), nullptr);
    EXPECT_FALSE(scheduler->isWindowMotionActive());
    move();
    clock.advance(1);
    executor.runUntilIdle();
    EXPECT_EQ(deferredDraws, 0);
    EXPECT_FALSE(scheduler->isWindowMotionActive());
}

TEST_F(SchedulerTest, CallbacksAfterTheSchedulerIsGoneDoNothing)
{
    auto scheduler = makeScheduler();
    scheduler->syncWindowMotionObservation(handle());
    move();
    scheduler->shouldDrawNow();
    scheduler->shouldDrawNow();
    window.hide();
    window.show();
    scheduler.reset();
    PreviewApplication::settleEvents();
    clock.advance(1);
    executor.runUntilIdle();
    move();
    EXPECT_EQ(deferredDraws, 0);
    EXPECT_TRUE(ticks.empty());
}

}
