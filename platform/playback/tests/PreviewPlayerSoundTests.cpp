#include "platform/playback/PreviewQueuePlayer.h"

#include "platform/exec/Clock.h"
#include "platform/exec/SerialQueue.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "platform/playback/PreviewVideoOutput.h"
#include "platform/playback/tests/IndexClip.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrovane::PreviewPlayerSoundTests {

using Item = PreviewPlayerQueue::Item;
using Status = PreviewPlayerItem::Status;

constexpr double pictureSeconds = 1.2;
constexpr double toneSeconds = 1;
constexpr int toneFrequency = 440;
constexpr int rate = 48000;

// A player with sound on the private sound server, on the real clock (the sound plays in real time),
// over index pictures with a second of a 440 Hz tone.
struct SoundRig {
    test::PrivateSoundServer server;
    test::TemporaryDirectory folder;
    MainExecutor executor { Clock::system() };
    WorkerPool workers { 1, "sound-test" };
    SerialQueue notices { "sound-notices", workers };
    PreviewQueuePlayer player { executor, Clock::system(), PreviewSoundOutput::Kind::soundServer };
    std::vector<std::string> logged;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "PreviewPlayer")
            logged.push_back(record.message);
    } };

    SoundRig()
    {
        test::writeClip(folder / "tone.mov", { .width = 16, .height = 8, .frameTimes = test::evenFrameTimes(pictureSeconds, 10),
            .paint = [](std::size_t index, RgbaPicture& picture) {
                const int level = 10 * static_cast<int>(index + 1);
                test::fillPicture(picture, level, level, level);
            },
            .lastFrameDuration = 0.1,
            .tone = test::GeneratedClip::Tone { .seconds = toneSeconds, .frequency = toneFrequency } });
    }

    Item loadedItem()
    {
        auto item = std::make_shared<PreviewPlayerItem>(PreviewPlayerItem::SourceFile { (folder / "tone.mov").string(), {} });
        player.insert(item, nullptr);
        EXPECT_TRUE(executor.runUntil([&] { return item->status() == Status::readyToPlay; }, 20));
        return item;
    }

    // The null output renders two seconds ahead while nothing plays on it, and a stream that comes can
    // take back only as much of that as its own latency: its first sound would wait for the rest. Once
    // the player's stream is there, suspending the output once starts it afresh at that latency.
    void settleOutput()
    {
        player.play();
        player.pause();
        server.suspendOutput(true);
        server.suspendOutput(false);
    }

    // Plays the item from its start at the rate to its end and a little after; answers whether it ended.
    bool playToTheEnd(float playerRate)
    {
        bool ended = false;
        const auto token = player.observePlayedToEnd([&](const Item&) { ended = true; });
        player.queue().setActionAtItemEnd(PreviewPlayerQueue::ActionAtItemEnd::pause);
        player.setRate(playerRate);
        const bool reached = executor.runUntil([&] { return ended; }, 20);
        executor.runUntil([] { return false; }, 0.3);
        player.removePlayedToEndObserver(token);
        return reached;
    }
};

#define SKIP_WITHOUT_SOUND_SERVER(rig)                                        \
    do {                                                                      \
        if (!(rig).server.started()) {                                        \
            if (test::runningInCI())                                          \
                FAIL() << (rig).server.failure();                             \
            GTEST_SKIP() << "no private sound server: " << (rig).server.failure(); \
        }                                                                     \
    } while (false)

struct Heard {
    double seconds = 0;
    double frequency = 0;
    float loudest = 0;
};

// How long the recording's sound lasted, at what frequency (from its upward zero crossings) and how loud.
Heard listen(const std::vector<float>& samples)
{
    constexpr float audible = 0.02f;
    std::optional<std::size_t> first;
    std::size_t last = 0;
    Heard heard;
    for (std::size_t frame = 0; frame < samples.size() / 2; ++frame) {
        const float value = std::abs(samples[frame * 2]);
        heard.loudest = std::max(heard.loudest, value);
        if (value > audible) {
            first = first.value_or(frame);
            last = frame;
        }
    }
    if (!first)
        return heard;
    heard.seconds = static_cast<double>(last - *first) / rate;
    int crossings = 0;
    for (std::size_t frame = *first + 1; frame <= last; ++frame) {
        if (samples[(frame - 1) * 2] < 0 && samples[frame * 2] >= 0)
            ++crossings;
    }
    heard.frequency = crossings / heard.seconds;
    return heard;
}

}

using namespace kestrovane;
using namespace kestrovane::PreviewPlayerSoundTests;

TEST(PreviewPlayerSound, ToneClipsPlayOnTheOutputForTheirLengthAtThePlayerRate)
{
    SoundRig rig;
    SKIP_WITHOUT_SOUND_SERVER(rig);
    struct Case {
        const char* name;
        float rate;
        bool muted;
        double seconds;
    };
    const std::vector<Case> cases {
        { "as recorded", 1, false, toneSeconds },
        { "twice as fast: half as long, at the same pitch", 2, false, toneSeconds / 2 },
        { "muted: silence", 1, true, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        rig.player.removeAllItems();
        rig.loadedItem();
        rig.settleOutput();
        rig.player.setMuted(testCase.muted);
        test::PrivateSoundServer::OutputRecording recording(rig.server);
        ASSERT_TRUE(recording.started());
        ASSERT_TRUE(rig.playToTheEnd(testCase.rate));
        const Heard heard = listen(recording.stop());
        if (testCase.muted) {
            EXPECT_LT(heard.loudest, 1e-4f);
            continue;
        }
        EXPECT_NEAR(heard.seconds, testCase.seconds, 0.06);
        EXPECT_NEAR(heard.frequency, toneFrequency, toneFrequency * 0.03);
    }
    EXPECT_TRUE(rig.logged.empty()) << rig.logged.front();
}

TEST(PreviewPlayerSound, WithoutASoundServerPlaybackRunsOnTheHostClock)
{
    SoundRig rig;
    SKIP_WITHOUT_SOUND_SERVER(rig);
    struct Case {
        const char* name;
        bool stopsBeforePlaying;
        const char* told;
    };
    const std::vector<Case> cases {
        { "stopped before playback", true, "The preview plays without sound" },
        { "stopped during playback", false, "The preview's sound output failed; playback goes on without sound" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SoundRig caseRig;
        SKIP_WITHOUT_SOUND_SERVER(caseRig);
        const auto item = caseRig.loadedItem();
        // The picture time waited for is the item's end: played on to it, the item stays, where it
        // would otherwise leave the queue within a tick and take the player's time with it.
        caseRig.player.queue().setActionAtItemEnd(PreviewPlayerQueue::ActionAtItemEnd::pause);
        if (!testCase.stopsBeforePlaying)
            caseRig.settleOutput();
        const auto output = std::make_shared<PreviewVideoOutput>(caseRig.notices, PreviewVideoOutput::Delegate {});
        caseRig.player.addVideoOutput(item, output);
        if (testCase.stopsBeforePlaying)
            caseRig.server.stop();
        caseRig.player.play();
        if (!testCase.stopsBeforePlaying) {
            ASSERT_TRUE(caseRig.executor.runUntil([&] { return caseRig.player.currentTime() >= 0.3; }, 20));
            caseRig.server.stop();
        }
        const double started = Clock::system().hostNow();
        ASSERT_TRUE(caseRig.executor.runUntil([&] { return caseRig.player.currentTime() >= pictureSeconds; }, 20));
        EXPECT_LT(Clock::system().hostNow() - started, pictureSeconds + 1) << "frames go on at the host clock's pace";
        const auto shown = output->copyFrame(caseRig.player.currentTime());
        ASSERT_TRUE(shown);
        EXPECT_EQ(test::indexClipFrameIndex(*shown), 11);
        EXPECT_EQ(std::ranges::count(caseRig.logged, std::string(testCase.told)), 1);

        caseRig.player.pause();
        caseRig.player.seek(0, 0, 0);
        caseRig.executor.runUntil([&] { return caseRig.player.currentTime() == 0; }, 20);
        caseRig.player.play();
        EXPECT_TRUE(caseRig.executor.runUntil([&] { return caseRig.player.currentTime() >= 0.2; }, 20)) << "and again at the next start";
        EXPECT_EQ(std::ranges::count(caseRig.logged, std::string("The preview plays without sound")), 1) << "told once";
    }
}

TEST(PreviewPlayerSound, SoundThatStandsStillDoesNotHoldThePictures)
{
    SoundRig rig;
    SKIP_WITHOUT_SOUND_SERVER(rig);
    rig.loadedItem();
    rig.settleOutput();
    rig.player.play();
    ASSERT_TRUE(rig.executor.runUntil([&] { return rig.player.currentTime() >= 0.2; }, 20));
    ASSERT_TRUE(rig.server.suspendOutput(true));
    const double stalledAt = rig.player.currentTime();
    rig.executor.runUntil([] { return false; }, 0.7);
    EXPECT_GT(rig.player.currentTime(), stalledAt + 0.3) << "on the host clock after a quarter of a second";
    EXPECT_EQ(std::ranges::count(rig.logged, std::string("The preview's sound stands still; its pictures follow the system clock")), 1);
    rig.server.suspendOutput(false);
}
