#include "platform/playback/PreviewQueuePlayer.h"

#include "platform/exec/Clock.h"
#include "platform/exec/SerialQueue.h"
#include "platform/exec/WorkerPool.h"
#include "platform/playback/PreviewPlayerLooper.h"
#include "platform/playback/PreviewVideoOutput.h"
#include "platform/playback/tests/IndexClip.h"
#include "tests/support/Patience.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

namespace kestrovane::PreviewQueuePlayerTests {

using Item = PreviewPlayerQueue::Item;
using Status = PreviewPlayerItem::Status;

// A player on a manual clock, over index clips in a temporary folder, with outputs whose notices
// run on a serial queue of the test's.
struct Rig {
    test::TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    WorkerPool workers { 1, "player-test" };
    SerialQueue notices { "player-notices", workers };
    std::atomic<int> flushes { 0 };
    std::atomic<bool> noticesOnTheQueue { true };
    PreviewQueuePlayer player { executor, clock };

    Rig() { test::writeIndexClip(folder / "clip.mov"); }

    Item item(const std::string& name = "clip.mov")
    {
        return std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { (folder / name).string(), {} });
    }
    std::shared_ptr<PreviewVideoOutput> outputFor(const Item& item)
    {
        auto output = std::make_shared<PreviewVideoOutput>(notices,
            PreviewVideoOutput::Delegate { {}, [this] {
                noticesOnTheQueue = noticesOnTheQueue && notices.isCurrent();
                ++flushes;
            } });
        player.addVideoOutput(item, output);
        return output;
    }
    // Runs the executor and the player's ticks until the condition holds, for up to five real seconds:
    // decoding runs on threads of its own.
    bool waitFor(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            executor.runUntilIdle();
            player.tick();
            executor.runUntilIdle();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    Item loadedItem()
    {
        auto loaded = item();
        player.insert(loaded, nullptr);
        EXPECT_TRUE(waitFor([&] { return loaded->status() == Status::readyToPlay; }));
        return loaded;
    }
    // Moves the host clock on in display refreshes, letting each tick run; a player waiting for its
    // pictures gets them before the clock moves again, so the times reached do not hang on the threads.
    void playOn(double seconds)
    {
        for (double moved = 0; moved < seconds - 1e-9; moved += 1.0 / 60) {
            clock.advance(std::min(1.0 / 60, seconds - moved));
            executor.runUntilIdle();
            EXPECT_TRUE(waitFor([&] { return player.timeControlStatus() != PreviewQueuePlayer::TimeControlStatus::waitingToPlay; }));
        }
    }
    // The index of the frame the output shows at the player's time, once decoding caught up with it.
    int shownIndex(PreviewVideoOutput& output, const Item& current)
    {
        const int expected = static_cast<int>(std::floor(player.currentTime() * 10 + 1e-6));
        int shown = -1;
        waitFor([&] {
            if (player.queue().currentItem() != current)
                return false;
            // A sum of clock steps may fall a rounding short of the time of the frame it reaches.
            if (const auto frame = output.copyFrame(player.currentTime() + 1e-9))
                shown = test::indexClipFrameIndex(*frame);
            return shown == expected;
        });
        return shown;
    }
    // Seeks and waits for the completion.
    std::optional<bool> seekAndWait(double time, double before = 0, double after = 0)
    {
        std::optional<bool> finished;
        player.seek(time, before, after, [&](bool value) { finished = value; });
        waitFor([&] { return finished.has_value(); });
        return finished;
    }
};

}

using namespace kestrovane;
using namespace kestrovane::PreviewQueuePlayerTests;

TEST(PreviewQueuePlayer, AnItemBecomesReadyOrFailsWithATypedError)
{
    Rig rig;
    test::writeAudioOnlyClip(rig.folder / "sound.m4a", 0.5);
    test::writeUndecodableVideoClip(rig.folder / "undecodable.mov");
    std::ofstream(rig.folder / "notes.mov") << "not a movie";
    struct Case {
        const char* name;
        std::string file;
        Status status;
        std::optional<MediaError::Code> code;
    };
    const std::vector<Case> cases {
        { "a clip", "clip.mov", Status::readyToPlay, std::nullopt },
        { "not media", "notes.mov", Status::failed, MediaError::Code::openFailed },
        { "sound only: ready once its sound decodes", "sound.m4a", Status::readyToPlay, std::nullopt },
        { "a stream no decoder here reads", "undecodable.mov", Status::failed, MediaError::Code::unsupportedCodec },
        { "missing", "missing.mov", Status::failed, MediaError::Code::openFailed },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto item = rig.item(testCase.file);
        std::vector<Status> told;
        rig.player.observeStatus(item, [&](Status status) { told.push_back(status); });
        rig.player.removeAllItems();
        rig.player.insert(item, nullptr);
        ASSERT_TRUE(rig.waitFor([&] { return item->status() != Status::unknown; }));
        EXPECT_EQ(told, (std::vector<Status> { Status::unknown, testCase.status }));
        const auto error = rig.player.error(item);
        EXPECT_EQ(error ? std::optional(error->mediaCode()) : std::nullopt, testCase.code);
        std::vector<Status> toldAtOnce;
        rig.player.observeStatus(item, [&](Status status) { toldAtOnce.push_back(status); });
        EXPECT_EQ(toldAtOnce, std::vector<Status> { testCase.status }) << "the current value, at once";
    }
}

TEST(PreviewQueuePlayer, SeeksLandOnTheFrameTheirTargetAsksFor)
{
    Rig rig;
    const auto item = rig.loadedItem();
    const auto output = rig.outputFor(item);
    struct Case {
        const char* name;
        double time;
        double before;
        double after;
        int shows;
        double earliest;
        double latest;
    };
    const std::vector<Case> cases {
        { "exact, on a frame", 0.7, 0, 0, 7, 0.7, 0.7 },
        { "exact, between frames: the one on screen", 1.25, 0, 0, 12, 1.25, 1.25 },
        { "tolerant: the first frame inside its window", 0.55, 0, 0.1, 6, 0.55, 0.65 },
        { "past the end: the end", 30, 0, 0, 19, 1.9, 2.0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const int flushesBefore = rig.flushes;
        EXPECT_EQ(rig.seekAndWait(testCase.time, testCase.before, testCase.after), true);
        EXPECT_GE(rig.player.currentTime(), testCase.earliest - 1e-6);
        EXPECT_LE(rig.player.currentTime(), testCase.latest + 1e-6);
        const auto frame = output->copyFrame(rig.player.currentTime());
        ASSERT_TRUE(frame);
        EXPECT_EQ(test::indexClipFrameIndex(*frame), testCase.shows);
        rig.notices.sync([] { });
        EXPECT_GT(rig.flushes, flushesBefore) << "a seek flushes the sequence";
    }
    EXPECT_TRUE(rig.noticesOnTheQueue);
}

TEST(PreviewQueuePlayer, ASeekThatDoesNotLandCompletesWithFalse)
{
    Rig rig;
    const auto item = rig.loadedItem();
    std::vector<std::pair<std::string, bool>> completed;
    auto note = [&](std::string name) { return [&completed, name](bool finished) { completed.emplace_back(name, finished); }; };

    rig.player.seek(0.5, 0, 0, note("superseded"));
    rig.player.seek(std::nan(""), 0, 0, note("not finite"));
    rig.player.seek(0.8, 0, 0, note("landed"));
    ASSERT_TRUE(rig.waitFor([&] { return completed.size() == 3; }));
    rig.player.seek(1.0, 0, 0, note("cancelled"));
    rig.player.cancelPendingSeeks();
    rig.player.seek(1.2, 0, 0, note("item removed"));
    rig.player.removeAllItems();
    rig.executor.runUntilIdle();

    const std::vector<std::pair<std::string, bool>> expected {
        { "superseded", false }, { "not finite", false }, { "landed", true }, { "cancelled", false }, { "item removed", false } };
    EXPECT_EQ(completed, expected);
    EXPECT_FALSE(rig.player.hasItem());
    EXPECT_TRUE(std::isnan(rig.player.currentTime()));
}

TEST(PreviewQueuePlayer, TheFramesFollowTheClockAtThePlayerRate)
{
    Rig rig;
    const auto item = rig.loadedItem();
    const auto output = rig.outputFor(item);
    EXPECT_EQ(rig.player.timeControlStatus(), PreviewQueuePlayer::TimeControlStatus::paused);
    rig.player.setRate(2);
    EXPECT_EQ(rig.player.timeControlStatus(), PreviewQueuePlayer::TimeControlStatus::playing);
    for (int step = 1; step <= 3; ++step) {
        rig.playOn(0.2);
        EXPECT_NEAR(rig.player.currentTime(), 0.4 * step, 1e-6);
        EXPECT_EQ(rig.shownIndex(*output, item), 4 * step);
    }
    EXPECT_FALSE(output->hasNewFrame(rig.player.currentTime())) << "the frame was copied";

    rig.player.setRate(0.00001f);
    EXPECT_FLOAT_EQ(rig.player.rate(), PreviewQueuePlayer::minimumRate);
    rig.playOn(10);
    EXPECT_NEAR(rig.player.currentTime(), 1.2 + 10 * PreviewQueuePlayer::minimumRate, 1e-5);
    EXPECT_EQ(rig.shownIndex(*output, item), 12);

    rig.player.pause();
    EXPECT_EQ(rig.player.rate(), 0);
    const double pausedAt = rig.player.currentTime();
    rig.playOn(1);
    EXPECT_EQ(rig.player.currentTime(), pausedAt);
}

TEST(PreviewQueuePlayer, AnOutputAddedToAPausedItemGetsThePictureShownBeforeItCame)
{
    // The item's first picture went out while it had no output; paused, no other picture follows.
    Rig rig;
    const auto item = rig.loadedItem();
    const auto output = rig.outputFor(item);
    EXPECT_EQ(rig.shownIndex(*output, item), 0);

    // After a seek, what an output added then gets is the picture the seek landed on.
    ASSERT_EQ(rig.seekAndWait(0.5), true);
    const auto later = rig.outputFor(item);
    EXPECT_EQ(rig.shownIndex(*later, item), 5);
    EXPECT_EQ(rig.shownIndex(*output, item), 5);
}

TEST(PreviewQueuePlayer, TimeObserversHearOfPlaybackAndSeeks)
{
    Rig rig;
    rig.loadedItem();
    std::vector<double> ticks;
    int crossings = 0;
    rig.player.timeObservers().addPeriodic(0.5, [&](double time) { ticks.push_back(time); });
    rig.player.timeObservers().addBoundary({ 0.35 }, [&] { ++crossings; });

    rig.player.play();
    rig.playOn(1.2);
    rig.executor.runUntilIdle();
    ASSERT_EQ(ticks.size(), 3u) << "at the start, then each half second";
    EXPECT_EQ(ticks[0], 0);
    EXPECT_NEAR(ticks[1], 0.5, 1.0 / 60);
    EXPECT_NEAR(ticks[2], 1.0, 1.0 / 60);
    EXPECT_EQ(crossings, 1);

    rig.player.pause();
    rig.playOn(1);
    rig.executor.runUntilIdle();
    EXPECT_EQ(ticks.size(), 4u) << "once at the stop, none while paused";

    rig.seekAndWait(0.1);
    rig.seekAndWait(1.5);
    rig.executor.runUntilIdle();
    EXPECT_EQ(ticks.size(), 6u) << "once after each seek";
    EXPECT_EQ(ticks.back(), 1.5);
    EXPECT_EQ(crossings, 1) << "a seek over a boundary crosses nothing";

    rig.seekAndWait(0.3);
    rig.player.play();
    rig.playOn(0.1);
    rig.executor.runUntilIdle();
    EXPECT_EQ(crossings, 2);
}

TEST(PreviewQueuePlayer, PlaybackMovesOnToTheNextItemAtTheEnd)
{
    Rig rig;
    const auto first = rig.loadedItem();
    const auto second = rig.item();
    rig.player.insert(second, first);
    const auto output = rig.outputFor(second);
    std::vector<Item> ended;
    rig.player.queue().addEndListener([&](const Item& item) { ended.push_back(item); });
    ASSERT_TRUE(rig.waitFor([&] { return second->status() == Status::readyToPlay; })) << "the next item loads ahead";

    rig.player.play();
    rig.playOn(2.3);
    EXPECT_EQ(rig.player.queue().currentItem(), second);
    EXPECT_EQ(ended, std::vector<Item> { first }) << "once per pass";
    EXPECT_NEAR(rig.player.currentTime(), 0.3, 1.0 / 60) << "no gap at the change";
    EXPECT_EQ(rig.shownIndex(*output, second), static_cast<int>(std::floor(rig.player.currentTime() * 10 + 1e-6)));
}

TEST(PreviewQueuePlayer, ALooperWrapsPlaybackFromTheEndToTheStart)
{
    Rig rig;
    PreviewPlayerLooper looper(rig.player.queue(), *rig.item());
    const auto copies = looper.loopingPlayerItems();
    std::vector<std::shared_ptr<PreviewVideoOutput>> outputs;
    for (const auto& copy : copies)
        outputs.push_back(rig.outputFor(copy));
    rig.player.tick();
    ASSERT_TRUE(rig.waitFor([&] { return copies[1]->status() == Status::readyToPlay; }));

    rig.player.play();
    rig.playOn(2.45);
    EXPECT_EQ(rig.player.queue().currentItem(), copies[1]);
    EXPECT_EQ(rig.shownIndex(*outputs[1], copies[1]), 4) << "frames go on from the start";

    const auto listed = looper.loopingPlayerItems();
    EXPECT_EQ(std::set<Item>(listed.begin(), listed.end()).size(), listed.size()) << "no copy twice";
    EXPECT_EQ(listed.size(), static_cast<std::size_t>(PreviewPlayerLooper::queuedCopies));
}

TEST(PreviewQueuePlayer, ASeekAskedForWhileTheItemLoadsLandsOnceItIsReady)
{
    Rig rig;
    const auto item = rig.item();
    const auto output = rig.outputFor(item);
    rig.player.insert(item, nullptr);
    EXPECT_EQ(rig.seekAndWait(0.7), true);
    EXPECT_EQ(item->status(), Status::readyToPlay);
    EXPECT_NEAR(rig.player.currentTime(), 0.7, 1e-9);
    const auto frame = output->copyFrame(rig.player.currentTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(test::indexClipFrameIndex(*frame), 7);
}

TEST(PreviewQueuePlayer, AnOutputAddedBeforeItsItemIsReadyGetsTheFirstFrame)
{
    Rig rig;
    // Counts the tasks posted to the main thread; held by the handler, which may outlast the test's body.
    struct Posts {
        std::mutex lock;
        std::condition_variable posted;
        int count = 0;
    };
    const auto posts = std::make_shared<Posts>();
    rig.executor.setWakeHandler([posts] {
        std::scoped_lock guard(posts->lock);
        ++posts->count;
        posts->posted.notify_all();
    });
    const auto first = rig.loadedItem();
    const auto second = rig.item();
    rig.player.insert(second, first);
    // The next item has decoded its first frame and said it is ready; the main thread has not heard yet.
    {
        std::unique_lock guard(posts->lock);
        const int before = posts->count;
        ASSERT_TRUE(posts->posted.wait_for(guard, test::patience, [&] { return posts->count > before; }));
    }
    rig.player.queue().remove(first);
    rig.player.tick();
    ASSERT_EQ(rig.player.queue().currentItem(), second);
    ASSERT_NE(second->status(), Status::readyToPlay);
    // An output added now, as a view does on seeing the new current item, before it is ready.
    const auto output = rig.outputFor(second);
    ASSERT_TRUE(rig.waitFor([&] { return second->status() == Status::readyToPlay; }));
    ASSERT_TRUE(rig.waitFor([&] { return output->queuedFrameCount() > 0; })) << "the first frame went to no output";
    const auto frame = output->copyFrame(rig.player.currentTime());
    ASSERT_TRUE(frame);
    EXPECT_EQ(test::indexClipFrameIndex(*frame), 0);
}

TEST(PreviewQueuePlayer, ACompositionItemPlaysItsSegmentsToItsLength)
{
    Rig rig;
    const auto path = (rig.folder / "clip.mov").string();
    const auto seconds = [](double value) { return MediaTime::makeWithSeconds(value, 600); };
    // The second half of the clip, then its first half.
    MediaComposition composition;
    composition.tracks.push_back({ path, 0,
        { { { seconds(1), seconds(1) }, { seconds(0), seconds(1) } }, { { seconds(0), seconds(1) }, { seconds(1), seconds(1) } } },
        AffineTransform::identity() });
    const auto item = std::make_shared<PreviewPlayerItem>(composition);
    const auto output = rig.outputFor(item);
    rig.player.insert(item, nullptr);
    ASSERT_TRUE(rig.waitFor([&] { return item->status() == Status::readyToPlay; }));
    EXPECT_EQ(rig.player.duration(item), std::optional(2.0));
    const auto first = output->copyFrame(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(test::indexClipFrameIndex(*first), 10);

    std::vector<Item> ended;
    rig.player.observePlayedToEnd([&](const Item& endedItem) { ended.push_back(endedItem); });
    rig.player.queue().setActionAtItemEnd(PreviewPlayerQueue::ActionAtItemEnd::pause);
    rig.player.play();
    rig.playOn(1.5);
    const auto shown = output->copyFrame(rig.player.currentTime() + 1e-9);
    ASSERT_TRUE(shown);
    EXPECT_EQ(test::indexClipFrameIndex(*shown), 5) << "1.5 s in: the first half's 0.5 s";
    EXPECT_DOUBLE_EQ(rig.player.itemTime(rig.clock.hostNow()), rig.player.currentTime());
    rig.playOn(1);
    rig.executor.runUntilIdle();
    EXPECT_EQ(ended, std::vector<Item> { item }) << "once, posted";
    EXPECT_EQ(rig.player.currentTime(), 2.0);
    EXPECT_EQ(rig.player.timeControlStatus(), PreviewQueuePlayer::TimeControlStatus::paused);

    EXPECT_EQ(rig.seekAndWait(0.55), true);
    const auto landed = output->copyFrame(rig.player.currentTime());
    ASSERT_TRUE(landed);
    EXPECT_EQ(test::indexClipFrameIndex(*landed), 15);
}

TEST(PreviewQueuePlayer, ASourceLostWhilePlayingFailsItsItemAndThePlayerPlaysTheNext)
{
    Rig rig;
    test::writeIndexClip(rig.folder / "next.mov");
    const auto item = rig.loadedItem();
    std::filesystem::remove(rig.folder / "clip.mov");
    rig.player.play();
    EXPECT_TRUE(rig.waitFor([&] {
        rig.clock.advance(1.0 / 60);
        return item->status() == Status::failed;
    }));
    const auto error = rig.player.error(item);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->mediaCode(), MediaError::Code::decodeFailed);

    rig.player.removeAllItems();
    const auto next = rig.item("next.mov");
    rig.player.insert(next, nullptr);
    ASSERT_TRUE(rig.waitFor([&] { return next->status() == Status::readyToPlay; }));
    rig.playOn(0.5);
    // A step may go by while the clock waits for the new item's pictures.
    EXPECT_NEAR(rig.player.currentTime(), 0.5, 2.0 / 60);
}
