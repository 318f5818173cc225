#include "app/ui/kit/DesignSystem/DSHaptics.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSMovement.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QPainter>
#include "app/ui/kit/tests/KitTestApplication.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane::dSMotionTests {
namespace {

TEST(DSAnimationCurves, EveryKindRunsFromZeroToOneAndBezierCurvesNeverTurnBack)
{
    struct Case {
        std::string name;
        DSAnimation animation;
    };
    const std::vector<Case> cases = {
        { "ease out", DSAnimation::easeOut(0.18) },
        { "ease in and out", DSAnimation::easeInOut(0.25) },
        { "a Bézier curve", DSAnimation::bezier(0.22, 1.0, 0.36, 1.0, 0.68) },
        { "a spring", DSAnimation::spring(0.3, 0.7) },
        { "a critically damped spring", DSAnimation::spring(0.3, 1.0) },
        { "a delayed curve", DSAnimation::easeOut(0.2).delayed(0.1) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto& animation = test.animation;
        EXPECT_EQ(animation.progress(0), 0);
        const double end = animation.delay + animation.passDuration();
        EXPECT_EQ(animation.progress(end), 1);
        EXPECT_TRUE(animation.isFinished(end));
        EXPECT_FALSE(animation.isFinished(end / 2));
        // Just before the end a spring has all but settled.
        EXPECT_NEAR(animation.progress(end * 0.999), 1, 0.01);
        if (animation.curve != DSAnimation::Curve::spring) {
            double previous = 0;
            for (int step = 1; step <= 100; ++step) {
                const double progress = animation.progress(end * step / 100.0);
                EXPECT_GE(progress, previous - 1e-9);
                previous = progress;
            }
        }
    }
    EXPECT_EQ(DSAnimation::easeOut(0.2).delayed(0.1).progress(0.1), 0);
    // An under-damped spring passes its end before it settles.
    const auto spring = DSAnimation::spring(0.3, 0.5);
    double highest = 0;
    for (int step = 1; step < 100; ++step)
        highest = std::max(highest, spring.progress(spring.passDuration() * step / 100.0));
    EXPECT_GT(highest, 1);
}

TEST(DSAnimationCurves, ARepeatingAnimationGoesBackEveryOtherPass)
{
    const auto breathing = DSAnimation::easeInOut(2).repeatingForever();
    EXPECT_NEAR(breathing.progress(1), 0.5, 1e-6);
    EXPECT_NEAR(breathing.progress(1.999), 1, 1e-3);
    EXPECT_NEAR(breathing.progress(3), 0.5, 1e-6);
    EXPECT_LT(breathing.progress(3.5), breathing.progress(2.5));
    EXPECT_NEAR(breathing.progress(4), 0, 1e-6);
    EXPECT_FALSE(breathing.isFinished(1e6));
}

TEST(DSMovement, ReducedMotionDropsEveryMovementButHoverTiming)
{
    const QPointF top(0.5, 0);
    struct Case {
        std::string name;
        bool reduceMotion;
        bool isActive;
        double scale;
        QPointF offset;
        DSMovementTransition transition;
        std::optional<DSAnimation> animation;
    };
    const std::vector<Case> cases = {
        { "motion, active", false, true, 1.06, { 3, -2 }, { 0.9, top, true }, DS::Motion::selection },
        { "motion, inactive", false, false, 1, { 3, -2 }, { 0.9, top, true }, DS::Motion::selection },
        { "reduced, active", true, true, 1, { 0, 0 }, { 1, top, true }, std::nullopt },
        { "reduced, inactive", true, false, 1, { 0, 0 }, { 1, top, true }, std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto scaled = dsMovementScale(1.06, test.isActive, top, test.reduceMotion);
        EXPECT_EQ(scaled.scale, test.scale);
        EXPECT_EQ(scaled.anchor, top);
        EXPECT_EQ(dsMovementOffset(3, -2, test.reduceMotion), test.offset);
        EXPECT_EQ(dsMovementTransition(0.9, top, test.reduceMotion), test.transition);
        EXPECT_EQ(dsMovementAnimation(DS::Motion::selection, test.reduceMotion), test.animation);
        // No animation given is none, whatever the setting.
        EXPECT_EQ(dsMovementAnimation(std::nullopt, test.reduceMotion), std::nullopt);
    }
    EXPECT_EQ(dsHoverAnimation(true), DSAnimation::easeOut(0.14));
    EXPECT_EQ(dsHoverAnimation(false), DSAnimation::easeOut(0.35));
}

TEST(DSMovement, APresentationScalesAboutItsAnchorAndOffsetsWithoutLayout)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Half size about the bottom-right corner, moved 2 left: the square ends at (38, 40).
        DSPresentation { .opacity = 1, .scale = 0.5, .anchor = { 1, 1 }, .offset = { -2, 0 } }.apply(painter, QRectF(0, 0, 40, 40));
        painter.fillRect(QRectF(0, 0, 40, 40), Qt::white);
    }
    EXPECT_EQ(image.pixelColor(30, 30).alpha(), 255);
    EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
    EXPECT_EQ(image.pixelColor(39, 30).alpha(), 0);
}

using DSMovementAnimatorTest = test::SteppedKitTest;

TEST_F(DSMovementAnimatorTest, ItMovesAlongItsAnimationOrAtOnceWithoutOne)
{
    std::vector<double> applied;
    QObject owner;
    DSMovementAnimator animator(0, [&](double value) { applied.push_back(value); }, &owner);
    animator.animateTo(1, std::nullopt);
    EXPECT_EQ(applied, std::vector<double> { 1 });

    applied.clear();
    animator.animateTo(0, DSAnimation::easeOut(0.2));
    EXPECT_TRUE(animator.isRunning());
    // The animation timers start a few turns of the event loop later, and run on the stepped driver then.
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    driver.step(100);
    ASSERT_FALSE(applied.empty());
    EXPECT_GT(applied.back(), 0);
    EXPECT_LT(applied.back(), 1);
    // It ends once its 0.2 s have run, whichever turn of the driver reaches that.
    driver.step(150);
    EXPECT_FALSE(animator.isRunning());
    EXPECT_EQ(animator.value(), 0);
    // The same target again starts nothing.
    applied.clear();
    animator.animateTo(0, DSAnimation::easeOut(0.2));
    EXPECT_TRUE(applied.empty());
    EXPECT_FALSE(animator.isRunning());
}


TEST(MotionPreferencesTest, ThePreferenceBeatsTheDesktopAndChangesAreSignalled)
{
    ManualClock clock;
    MainExecutor executor(clock);
    test::TemporaryDirectory folder;
    auto defaults = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    auto desktop = std::make_unique<test::FixedMotionSource>(true);
    auto* desktopSource = desktop.get();
    std::vector<std::unique_ptr<MotionPreferences::Source>> sources;
    sources.push_back(MotionPreferences::applicationPreference(defaults));
    sources.push_back(std::move(desktop));
    MotionPreferences preferences(std::move(sources));
    int changes = 0;
    auto connection = preferences.didChange().connect([&] { ++changes; });

    // Without the preference the desktop decides.
    EXPECT_TRUE(preferences.reduceMotion());
    desktopSource->set(false);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(preferences.reduceMotion());
    desktopSource->set(std::nullopt);
    EXPECT_FALSE(preferences.reduceMotion());

    desktopSource->set(false);
    defaults->set("ReduceMotion", true);
    executor.runUntilIdle();
    EXPECT_TRUE(preferences.reduceMotion());
    EXPECT_GE(changes, 4);
    // Something that is no Boolean is no answer.
    defaults->set("ReduceMotion", "yes");
    executor.runUntilIdle();
    EXPECT_FALSE(preferences.reduceMotion());
}

TEST(DSHapticsTest, OnePatternPlaysPerIntervalAcrossEveryCaller)
{
    ManualClock clock({}, 0);
    std::vector<DSHaptics::Pattern> played;
    DSHaptics haptics(clock, [&](DSHaptics::Pattern pattern) { played.push_back(pattern); });
    struct Step {
        double advance;
        DSHaptics::Pattern pattern;
        bool plays;
        double lastTick;
    };
    // Binary fractions, so that the sums are exact.
    const std::vector<Step> steps = {
        { 0.03125, DSHaptics::Pattern::alignment, false, 0 },
        { 0.03125, DSHaptics::Pattern::alignment, true, 0.0625 },
        { 0.046875, DSHaptics::Pattern::levelChange, false, 0.0625 },
        // A dropped call does not move the stamp: the next one counts from the last that played.
        { 0.015625, DSHaptics::Pattern::levelChange, true, 0.125 },
        { 0.5, DSHaptics::Pattern::alignment, true, 0.625 },
    };
    double start = clock.continuousNow();
    for (const auto& step : steps) {
        clock.advance(step.advance);
        const auto before = played.size();
        haptics.perform(step.pattern);
        EXPECT_EQ(played.size() - before, step.plays ? 1u : 0u);
        EXPECT_NEAR(haptics.lastTick() - start, step.lastTick, 1e-9);
    }
}

}
}
