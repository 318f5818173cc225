#include "app/editor/tests/PreviewPlaybackTestSupport.h"

#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/playback/PlaybackDisplayClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace editorViewModelPlaybackTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Transport = PlaybackRig::Transport;

constexpr double startTolerance = 1.0 / 120;
constexpr double scrubTolerance = 1.0 / 30;

}

TEST(EditorViewModelPlayback, PlayStartsFromThePlayheadSeekingFirstOnlyWhereThePlayerIsElsewhere)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        bool installs;
        // Where the player and the playhead stand before play().
        double playerAt;
        double playheadAt;
        std::optional<double> seeksTo;
        Transport right;
        Transport after;
        double startsAt;
    };
    const std::vector<Case> cases {
        { "at the end: from the beginning, after a seek", { clipOver(0, 6) }, true, 6, 6, 0.0, Transport::starting, Transport::playing, 0 },
        { "no clips: from the beginning, after a seek", {}, true, 0, 0, 0.0, Transport::starting, Transport::playing, 0 },
        { "the player at the playhead: at once", { clipOver(0, 6) }, true, 2, 2, std::nullopt, Transport::playing, Transport::playing, 2 },
        { "the player elsewhere: after a seek", { clipOver(0, 6) }, true, 1, 3, 3.0, Transport::starting, Transport::playing, 3 },
        { "no item: asked for, never started", { clipOver(0, 6) }, false, 0, 2, std::nullopt, Transport::starting, Transport::starting, 2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig(testCase.clips);
        if (testCase.installs) {
            rig.install();
            rig.player->engine.seek(testCase.playerAt, 0, 0);
            ASSERT_TRUE(rig.waitFor([&] { return std::abs(rig.player->currentTime() - testCase.playerAt) < 1e-9; }));
        }
        rig->playback().currentTime().set(testCase.playheadAt);
        rig.player->seeks.clear();
        rig->playback().play();
        EXPECT_EQ(rig.transport(), testCase.right);
        if (testCase.seeksTo) {
            ASSERT_EQ(rig.player->seeks.size(), 1u);
            EXPECT_DOUBLE_EQ(rig.player->seeks[0].time, *testCase.seeksTo);
            EXPECT_DOUBLE_EQ(rig.player->seeks[0].toleranceBefore, startTolerance);
            EXPECT_DOUBLE_EQ(rig.player->seeks[0].toleranceAfter, startTolerance);
        } else {
            EXPECT_TRUE(rig.player->seeks.empty());
        }
        rig.settle();
        EXPECT_EQ(rig.transport(), testCase.after);
        EXPECT_DOUBLE_EQ(*rig->playback().currentTime(), testCase.startsAt);
        const bool runs = testCase.after == Transport::playing;
        EXPECT_EQ(rig.player->rate(), runs ? 1.0f : 0.0f);
        EXPECT_EQ(rig->playback().playbackClock().isRunning(), runs);
    }
}

TEST(EditorViewModelPlayback, AStartWaitingForItsSeekIsAbandonedByASeekAnInstallOrAPauseAndRequestedAgainByAToggle)
{
    struct Case {
        const char* name;
        std::function<void(PlaybackRig&)> meanwhile;
        Transport ends;
    };
    const std::vector<Case> cases {
        { "a seek: still starting", [](PlaybackRig& rig) { rig->playback().seek(4); }, Transport::starting },
        { "an item installed: still starting", [](PlaybackRig& rig) { rig->playback().installLoopingPlaybackItem(rig.item(), MediaTime::makeWithSeconds(6, 600)); },
            Transport::starting },
        { "a pause wins", [](PlaybackRig& rig) { rig->playback().pause(); }, Transport::paused },
        { "a toggle asks for the start again", [](PlaybackRig& rig) { rig->playback().togglePlayPause(); }, Transport::playing },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig;
        rig.install();
        rig->playback().currentTime().set(3);
        rig->playback().play();
        ASSERT_EQ(rig.transport(), Transport::starting);
        testCase.meanwhile(rig);
        rig.settle();
        EXPECT_EQ(rig.transport(), testCase.ends);
        EXPECT_EQ(rig.player->rate() > 0, testCase.ends == Transport::playing);
    }
}

TEST(EditorViewModelPlayback, PausingKeepsThePlayheadWhereTheClockSaysPlaybackWas)
{
    PlaybackRig rig;
    rig.install();
    rig->playback().currentTime().set(1);
    rig->playback().play();
    ASSERT_TRUE(rig.waitFor([&] { return rig.transport() == Transport::playing; }));
    rig.playOn(1.5);
    const auto sequence = rig->playback().playbackStartSeekSequence();
    const auto revision = rig->playback().playbackInteractionRevision();
    rig.player->seeks.clear();
    rig->playback().pause();
    EXPECT_EQ(rig.transport(), Transport::paused);
    EXPECT_NEAR(*rig->playback().currentTime(), 2.5, 1e-9);
    EXPECT_EQ(rig.player->rate(), 0);
    EXPECT_TRUE(rig.player->seeks.empty()) << "the player is not seeked";
    EXPECT_FALSE(rig->playback().playbackClock().isRunning());
    EXPECT_EQ(rig->playback().playbackStartSeekSequence(), sequence + 1);
    EXPECT_EQ(rig->playback().playbackInteractionRevision(), revision + 1);
}

TEST(EditorViewModelPlayback, ScrubSeeksKeepOneInFlightTheNewestWinsAndTheEndIsExact)
{
    PlaybackRig rig;
    rig.install();
    rig->playback().beginPreviewScrub();
    rig.player->seeks.clear();
    rig->playback().seek(1);
    rig->playback().seek(2);
    rig->playback().seek(3.0004);
    EXPECT_DOUBLE_EQ(*rig->playback().currentTime(), 3.0004) << "the playhead moves at once";
    ASSERT_EQ(rig.player->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.player->seeks[0].toleranceBefore, scrubTolerance);

    ASSERT_TRUE(rig.waitFor([&] { return !rig->playback().scrubSeeks().isInFlight; }));
    ASSERT_EQ(rig.player->seeks.size(), 2u) << "the middle target is never sent";
    EXPECT_DOUBLE_EQ(rig.player->seeks[0].time, 1);
    EXPECT_DOUBLE_EQ(rig.player->seeks[1].time, 1800.0 / 600) << "on the player's 1/600 s grid";

    rig->playback().endPreviewScrub();
    ASSERT_EQ(rig.player->seeks.size(), 3u);
    EXPECT_DOUBLE_EQ(rig.player->seeks[2].time, 1800.0 / 600);
    EXPECT_DOUBLE_EQ(rig.player->seeks[2].toleranceBefore, 0);
    EXPECT_DOUBLE_EQ(rig.player->seeks[2].toleranceAfter, 0);
    ASSERT_TRUE(rig.waitFor([&] { return !rig->playback().scrubSeeks().isInFlight; }));
    EXPECT_EQ(rig.player->seeks.size(), 3u);
    EXPECT_NEAR(rig.player->currentTime(), 3, 1e-9);

    // A completion whose sequence went stale changes nothing.
    rig->playback().beginPreviewScrub();
    rig->playback().seek(4);
    ASSERT_TRUE(rig->playback().scrubSeeks().isInFlight);
    ++rig->playback().scrubSeeks().sequence;
    rig->playback().scrubSeeks().queued = PendingPlayerSeek { 5 };
    rig.settle();
    EXPECT_TRUE(rig->playback().scrubSeeks().isInFlight);
    EXPECT_EQ(rig->playback().scrubSeeks().queued->time, 5);
    EXPECT_EQ(rig.player->seeks.size(), 4u);
}

TEST(EditorViewModelPlayback, ASeekWhilePlayingGoesOnFromTheLandedTime)
{
    PlaybackRig rig;
    rig.install();
    rig->playback().play();
    ASSERT_TRUE(rig.waitFor([&] { return rig.transport() == Transport::playing; }));
    rig.player->seeks.clear();
    rig->playback().seek(4);
    ASSERT_EQ(rig.player->seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(rig.player->seeks[0].toleranceBefore, 0);
    EXPECT_TRUE(rig->playback().playbackClock().isRunning()) << "live playback goes on";
    rig.settle();
    EXPECT_DOUBLE_EQ(*rig->playback().currentTime(), 4);
    EXPECT_DOUBLE_EQ(rig->playback().playbackClock().anchorCompositionTime(), 4);
    rig.playOn(0.5);
    EXPECT_NEAR(rig->playback().currentPlaybackCompositionTime(rig->playback().playbackHostNow()), 4.5, 1e-9);
}

TEST(EditorViewModelPlayback, AfterADeactivationPauseTicksLeaveThePlayheadUntilTheNextInteraction)
{
    struct Case {
        const char* name;
        bool scrubbing;
        std::function<void(EditorViewModel&)> interaction;
    };
    const std::vector<Case> cases {
        { "playing, then play", false, [](EditorViewModel& editor) { editor.playback().play(); } },
        { "playing, then pause", false, [](EditorViewModel& editor) { editor.playback().pause(); } },
        { "scrubbing, then a seek", true, [](EditorViewModel& editor) { editor.playback().seek(1); } },
        { "scrubbing, then a scrub", true, [](EditorViewModel& editor) { editor.playback().beginPreviewScrub(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig;
        rig.install();
        double kept = 0;
        if (testCase.scrubbing) {
            rig->playback().beginPreviewScrub();
            rig->playback().seek(2);
            rig->playback().seek(3);
            kept = 3;
        } else {
            rig->playback().currentTime().set(1);
            rig->playback().play();
            ASSERT_TRUE(rig.waitFor([&] { return rig.transport() == Transport::playing; }));
            rig.playOn(0.5);
            kept = 1.5;
        }
        rig->playback().pauseForApplicationDeactivation();
        EXPECT_EQ(rig.transport(), Transport::paused);
        EXPECT_FALSE(*rig->playback().isPreviewScrubbing());
        EXPECT_FALSE(rig->playback().scrubSeeks().isInFlight);
        EXPECT_FALSE(rig->playback().scrubSeeks().queued);
        EXPECT_NEAR(*rig->playback().currentTime(), kept, 1e-9) << "the time the user last saw";
        rig.settle();
        rig->playback().updateCurrentTimeFromPlaybackObserver(5, rig->playback().playbackHostNow());
        EXPECT_NEAR(*rig->playback().currentTime(), kept, 1e-9);
        testCase.interaction(*rig);
        EXPECT_FALSE(rig->playback().suppressesPlaybackObserverTimeUntilInteraction());
    }
}

TEST(EditorViewModelPlayback, CrossingIntoAClipOfAnotherSpeedSetsThePlayerRate)
{
    PlaybackRig rig({ clipOver(0, 3, 1), clipOver(3, 6, 2) });
    rig.install();
    rig->playback().currentTime().set(2.5);
    rig->playback().play();
    ASSERT_TRUE(rig.waitFor([&] { return rig.transport() == Transport::playing; }));
    EXPECT_EQ(rig.player->rate(), 1.0f);

    // A tick within the rate tolerance changes nothing.
    const double anchorHost = rig->playback().playbackClock().anchorHostTime();
    rig.playOn(0.1);
    rig.tick();
    EXPECT_EQ(rig->playback().playbackClock().anchorHostTime(), anchorHost);

    rig.playOn(0.5);
    ASSERT_GE(rig.player->currentTime(), 3);
    rig->playback().syncPlaybackRateAtClipBoundary(rig->playback().playbackHostNow());
    EXPECT_EQ(rig.player->rate(), 2.0f);
    EXPECT_EQ(rig->playback().playbackClock().rate(), 2.0);
    EXPECT_GT(rig->playback().playbackClock().anchorHostTime(), anchorHost) << "re-anchored at the edge";
    EXPECT_NEAR(*rig->playback().currentTime(), rig.player->currentTime(), 1e-9);
    const double crossed = rig.player->currentTime();
    rig.playOn(0.5);
    EXPECT_NEAR(rig.player->currentTime(), crossed + 1, 2.0 / 60) << "twice as fast in the second clip";
}

TEST(EditorViewModelPlayback, AnItemIsLoopedOnlyForAPositiveDurationAndListedOnce)
{
    struct Case {
        const char* name;
        std::optional<MediaTime> duration;
        bool loops;
    };
    const std::vector<Case> cases {
        { "six seconds: looped", MediaTime::makeWithSeconds(6, 600), true },
        { "indefinite: queued", MediaTime::indefiniteTime(), false },
        { "zero: queued", MediaTime::zero(), false },
        { "none: queued", std::nullopt, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig;
        const auto intent = PlaybackIntent::playing;
        rig->playback().setPlaybackIntent(intent);
        const auto sequence = rig->playback().playbackStartSeekSequence();
        rig->playback().currentTime().set(2);
        const auto current = rig.install(testCase.duration);
        EXPECT_EQ(rig->playback().playbackLooper() != nullptr, testCase.loops);
        EXPECT_EQ(rig->playback().playbackIntent(), intent) << "left as it was";
        EXPECT_EQ(rig->playback().playbackStartSeekSequence(), sequence + 1);
        EXPECT_EQ(rig.player->queue().actionAtItemEnd(), PreviewPlayerQueue::ActionAtItemEnd::advance);
        const auto items = rig->playback().activePreviewPlaybackItems();
        EXPECT_EQ(std::set(items.begin(), items.end()).size(), items.size()) << "no item twice";
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.front(), current);
        EXPECT_EQ(items.size(), testCase.loops ? static_cast<std::size_t>(PreviewPlayerLooper::queuedCopies) : 1u);
    }
}

TEST(EditorViewModelPlayback, TicksDuringLivePlaybackReconcileTheClockOnlyWithoutALooper)
{
    for (const bool looped : { true, false }) {
        SCOPED_TRACE(looped ? "looped" : "queued once");
        PlaybackRig rig;
        rig.install(looped ? std::optional(MediaTime::makeWithSeconds(6, 600)) : std::nullopt);
        rig->playback().play();
        ASSERT_TRUE(rig.waitFor([&] { return rig.transport() == Transport::playing; }));
        rig.playOn(0.5);
        // The clock a second away from the player.
        rig->playback().anchorPlaybackDisplayClock(1.5, rig->playback().playbackHostNow(), true);
        const double before = *rig->playback().currentTime();
        // About half a second: a step the player spent waiting for its decoder on a busy machine is
        // not played.
        const double playerTime = rig.player->currentTime();
        ASSERT_NEAR(playerTime, 0.5, 0.1);
        rig.tick();
        EXPECT_EQ(*rig->playback().currentTime(), before) << "live playback's playhead is the clock's";
        const double shown = *rig->playback().playbackDisplayClockCompositionTime(rig->playback().playbackHostNow());
        EXPECT_NEAR(shown, looped ? 1.5 : playerTime, 1e-6);
    }
}

TEST(EditorViewModelPlayback, APlayerThatStoppedIsRestartedUnlessItIsAtTheEnd)
{
    struct Case {
        const char* name;
        double stopsAt;
        bool restarts;
    };
    const std::vector<Case> cases {
        { "mid-composition", 2, true },
        { "within 0.05 s of the end", 5.97, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackRig rig;
        rig.install(std::nullopt);
        rig->playback().currentTime().set(testCase.stopsAt);
        rig->playback().play();
        ASSERT_TRUE(rig.waitFor([&] { return rig.transport() == Transport::playing; }));
        rig.player->engine.pause();
        rig.tick();
        EXPECT_EQ(rig.player->rate() > 0, testCase.restarts);
        EXPECT_TRUE(*rig->playback().isPlaying());
        EXPECT_EQ(rig->playback().playbackIntent(), PlaybackIntent::playing);
    }
}

TEST(EditorViewModelPlayback, WithoutAnItemTheTransportLeavesThePlayerAloneAndStaysConsistent)
{
    PlaybackRig rig;
    rig->playback().play();
    EXPECT_EQ(rig.transport(), Transport::starting);
    rig->playback().seek(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(*rig->playback().currentTime(), 0) << "not a number is 0";
    rig->playback().seek(std::numeric_limits<double>::infinity());
    EXPECT_EQ(*rig->playback().currentTime(), 6) << "infinity is the end";
    EXPECT_EQ(rig->playback().playbackClock().anchorCompositionTime(), 6);
    rig->playback().syncPlaybackRateAtClipBoundary(rig->playback().playbackHostNow());
    rig->playback().restoreLivePlaybackIfNeeded();
    rig->playback().pause();
    EXPECT_TRUE(rig.player->seeks.empty());
    EXPECT_EQ(rig.player->rate(), 0);
    EXPECT_EQ(rig.transport(), Transport::paused);
}

}
