#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/sleep/RecordingSystemSleep.h"
#include "app/capture/tests/support/InterruptedRecordingFixture.h"

#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/TestLoginManager.h"

#include <gtest/gtest.h>

namespace kestrovane::test::recordingSystemSleepTests {
namespace {

const std::string startSleepText = "Recording was interrupted by system sleep. Try again after your computer wakes.";
const std::string sleepNotice = "Recording stopped because your computer went to sleep.";

double secondsSince(Iso8601::Instant earlier, Iso8601::Instant later)
{
    return std::chrono::duration<double>(later - earlier).count();
}

void sleepNow(InterruptedRecordingFixture& fixture)
{
    fixture.recorder->systemSleep().prepareForSystemSleep(fixture.clock.wallNow(), fixture.clock.hostNow());
}

void driveUntilSleepTaskEnds(InterruptedRecordingFixture& fixture)
{
    fixture.driveUntilTrue([&] { return !fixture.recorder->systemSleep().hasTask(); });
    fixture.mainExecutor.runUntilIdle();
}

TEST(RecordingSystemSleepTests, WithoutARecordingOnlyTheFlagsChangeAndStartsWaitForTheWake)
{
    RecorderStartFixture fixture;
    fixture.makeRecorder();
    auto& recorder = *fixture.recorder;
    recorder.captureTarget().setContentFilter(smallDisplayFilter());
    recorder.systemSleep().prepareForSystemSleep(fixture.clock.wallNow(), fixture.clock.hostNow());
    EXPECT_TRUE(recorder.systemSleep().isSleeping());
    EXPECT_EQ(recorder.systemSleep().generation(), 1u);
    EXPECT_FALSE(recorder.systemSleep().boundary());
    EXPECT_FALSE(recorder.systemSleep().hasTask());
    EXPECT_FALSE(recorder.isRecording.get());

    EXPECT_EQ(fixture.start().errorText(), startSleepText);
    recorder.systemSleep().systemDidWake();
    EXPECT_FALSE(recorder.systemSleep().isSleeping());
    const auto awake = fixture.start();
    EXPECT_FALSE(awake.error) << awake.errorText();
    recorder.recordingOutputSession().stream.reset();
    recorder.cleanupRecordingFiles();
}

TEST(RecordingSystemSleepTests, ALiveRecordingIsPausedAtTheMomentTheComputerWentToSleep)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.captureFrames();
    fixture.clock.advance(1);
    recorder.duration().startDurationTimer();
    const auto segmentStart = *recorder.recordingOutputSession().segmentStartWallClock;
    const auto sleptAt = fixture.clock.wallNow();
    const double sleptAtHost = fixture.clock.hostNow();
    sleepNow(fixture);
    EXPECT_EQ(recorder.systemSleep().boundary(), sleptAt);
    EXPECT_DOUBLE_EQ(recorder.recordingDuration.get(), secondsSince(segmentStart, sleptAt));
    EXPECT_DOUBLE_EQ(recorder.recordingStateStore().recordingDuration, recorder.recordingDuration.get());
    EXPECT_FALSE(recorder.duration().isDurationTimerRunning());
    EXPECT_TRUE(recorder.systemSleep().hasTask());
    EXPECT_FALSE(recorder.isPaused.get()) << "the pause runs in its own task";

    // What is captured after the sleep began is not part of the segment.
    fixture.captureFrames();
    fixture.clock.advance(4);
    driveUntilSleepTaskEnds(fixture);
    EXPECT_TRUE(recorder.isPaused.get());
    EXPECT_TRUE(fixture.outcomes.empty());
    EXPECT_DOUBLE_EQ(recorder.recordingOutputSession().accumulatedWallClock, secondsSince(segmentStart, sleptAt));
    EXPECT_DOUBLE_EQ(recorder.currentRecordingDuration(fixture.clock.wallNow()), secondsSince(segmentStart, sleptAt));
    ASSERT_EQ(recorder.recordingOutputSession().segmentTimings.size(), 1u);
    const auto& timing = recorder.recordingOutputSession().segmentTimings[0].timing;
    ASSERT_TRUE(timing);
    EXPECT_LE(timing->lastHostTimeSeconds, sleptAtHost);
    EXPECT_EQ(recorder.systemSleep().boundary(), sleptAt) << "the boundary stays until a resume";

    EXPECT_EQ(fixture.resume().errorText(), startSleepText);
    recorder.systemSleep().systemDidWake();
    fixture.clock.advance(10);
    const auto resumed = fixture.resume();
    ASSERT_FALSE(resumed.error) << resumed.errorText();
    EXPECT_FALSE(recorder.systemSleep().boundary());
    EXPECT_EQ(recorder.recordingOutputSession().segmentURLs.size(), 2u);
    fixture.clock.advance(2);
    EXPECT_NEAR(recorder.currentRecordingDuration(fixture.clock.wallNow()), secondsSince(segmentStart, sleptAt) + 2, 1e-6);
}

TEST(RecordingSystemSleepTests, ASleepDuringAPauseResumeOrReconnectStopsAndSavesTheRecording)
{
    struct Case {
        std::string name;
        std::function<void(InterruptedRecordingFixture&, InterruptedRecordingFixture::Answer&)> arrange;
    };
    const std::vector<Case> cases {
        { "a pause waiting for the trackers",
            [](InterruptedRecordingFixture& fixture, InterruptedRecordingFixture::Answer& answer) {
                fixture.requestPause(answer);
                ASSERT_EQ(fixture.recorder->lifecycle().current, Phase::live(SegmentLease::pausing));
            } },
        { "a resume starting its segment",
            [](InterruptedRecordingFixture& fixture, InterruptedRecordingFixture::Answer& answer) {
                ASSERT_FALSE(fixture.pause().error);
                fixture.streams.script = [](ScriptedCaptureStream& stream) { stream.holdStart = true; };
                fixture.requestResume(answer);
                ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return fixture.streams.made.size() == 2 && fixture.streams.made[1]->heldStart; }, 30));
                ASSERT_EQ(fixture.recorder->lifecycle().current, Phase::live(SegmentLease::resuming));
            } },
        { "a reconnect waiting for its attempt",
            [](InterruptedRecordingFixture& fixture, InterruptedRecordingFixture::Answer& answer) {
                answer.done = true;
                fixture.reportStreamStop(CaptureStreamError::systemStopped);
                fixture.mainExecutor.runUntilIdle();
                ASSERT_TRUE(fixture.recorder->isReconnecting.get());
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InterruptedRecordingFixture fixture;
        auto& recorder = *fixture.recorder;
        fixture.captureFrames();
        fixture.clock.advance(1);
        InterruptedRecordingFixture::Answer answer;
        c.arrange(fixture, answer);
        sleepNow(fixture);
        EXPECT_TRUE(recorder.systemSleep().boundary());
        EXPECT_TRUE(recorder.systemSleep().hasTask());
        if (!fixture.streams.made.empty() && fixture.streams.made.back()->heldStart)
            fixture.streams.made.back()->releaseStart();
        // The stop waits on the executor's timers while the encoder finishes in real time.
        fixture.driveAlongRealTime([&] { return !fixture.outcomes.empty() && !recorder.systemSleep().hasTask() && answer.done; });
        fixture.mainExecutor.runUntilIdle();
        ASSERT_EQ(fixture.outcomes.size(), 1u);
        ASSERT_TRUE(fixture.outcomes[0].url) << fixture.outcomes[0].noticeMessage.value_or("");
        ASSERT_TRUE(fixture.outcomes[0].noticeMessage);
        EXPECT_TRUE(fixture.outcomes[0].noticeMessage->starts_with(sleepNotice)) << *fixture.outcomes[0].noticeMessage;
        EXPECT_EQ(fixture.events, (std::vector<std::string> { "auto-stop", "outcome" }));
        EXPECT_EQ(fixture.announced, std::vector<RecordingTerminationReason> { RecordingTerminationReason::systemSleep() });
        EXPECT_FALSE(recorder.isRecording.get());
    }
}

TEST(RecordingSystemSleepTests, APausedRecordingOrAStopInProgressOnlyChangesTheFlags)
{
    {
        SCOPED_TRACE("paused");
        InterruptedRecordingFixture fixture;
        fixture.captureFrames();
        fixture.clock.advance(1);
        ASSERT_FALSE(fixture.pause().error);
        const double duration = fixture.recorder->recordingDuration.get();
        sleepNow(fixture);
        EXPECT_TRUE(fixture.recorder->systemSleep().isSleeping());
        EXPECT_FALSE(fixture.recorder->systemSleep().boundary());
        EXPECT_FALSE(fixture.recorder->systemSleep().hasTask());
        EXPECT_EQ(fixture.recorder->recordingDuration.get(), duration);
        EXPECT_TRUE(fixture.recorder->isPaused.get());
    }
    {
        SCOPED_TRACE("stopping");
        InterruptedRecordingFixture fixture;
        fixture.captureFrames();
        fixture.clock.advance(1);
        InterruptedRecordingFixture::Stopped stopped;
        fixture.requestStop(stopped);
        sleepNow(fixture);
        EXPECT_FALSE(fixture.recorder->systemSleep().hasTask());
        fixture.driveUntil(stopped.done);
        fixture.mainExecutor.runUntilIdle();
        ASSERT_FALSE(stopped.error) << errorDescription(stopped.error);
        EXPECT_TRUE(fixture.outcomes.empty()) << "the stop's caller delivers its own outcome";
        EXPECT_TRUE(fixture.announced.empty());
        fixture.release(stopped);
    }
}

TEST(RecordingSystemSleepTests, ASecondSleepKeepsTheFirstBoundaryAndAWakeAloneOnlyClearsTheFlag)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.captureFrames();
    recorder.systemSleep().systemDidWake();
    EXPECT_FALSE(recorder.systemSleep().isSleeping());
    EXPECT_EQ(recorder.systemSleep().generation(), 0u);
    EXPECT_FALSE(recorder.systemSleep().boundary());
    EXPECT_FALSE(recorder.systemSleep().hasTask());

    const auto firstSleep = fixture.clock.wallNow();
    const double firstHost = fixture.clock.hostNow();
    sleepNow(fixture);
    fixture.clock.advance(3);
    sleepNow(fixture);
    EXPECT_EQ(recorder.systemSleep().generation(), 2u);
    EXPECT_EQ(recorder.systemSleep().boundary(), firstSleep);
    fixture.captureFrames();
    driveUntilSleepTaskEnds(fixture);
    EXPECT_TRUE(recorder.isPaused.get());
    ASSERT_EQ(recorder.recordingOutputSession().segmentTimings.size(), 1u);
    const auto& timing = recorder.recordingOutputSession().segmentTimings[0].timing;
    ASSERT_TRUE(timing);
    EXPECT_LE(timing->lastHostTimeSeconds, firstHost);
}

TEST(RecordingSystemSleepTests, APauseThatFailsDuringTheSleepLeavesItsErrorAndThePausedRecording)
{
    InterruptedRecordingFixture fixture;
    auto& recorder = *fixture.recorder;
    fixture.restartWithFailingWriter();
    fixture.captureFrames();
    fixture.clock.advance(1);
    sleepNow(fixture);
    driveUntilSleepTaskEnds(fixture);
    EXPECT_TRUE(recorder.isPaused.get());
    ASSERT_TRUE(recorder.errorMessage.get());
    EXPECT_NE(*recorder.errorMessage.get(), "Not currently recording");
    EXPECT_TRUE(fixture.outcomes.empty());
    EXPECT_TRUE(recorder.recordingOutputSession().latestRescueNotice);
}

TEST(RecordingSystemSleepTests, WithoutALoginManagerNoObserverIsInstalledAndOneLineSaysSo)
{
    RecorderStartFixture fixture;
    fixture.makeRecorder([](ScreenRecorder::Services& services) {
        services.makeSystemSleepObserver = [](MainExecutor& executor, SystemSleepObserver::Handlers handlers) {
            return SystemSleepObserver::connect("unix:path=/nonexistent/kestrovane-system-bus", executor, std::move(handlers));
        };
    });
    EXPECT_FALSE(fixture.recorder->systemSleep().observer());
    const auto infos = fixture.lines(LogLevel::info);
    EXPECT_EQ(std::count(infos.begin(), infos.end(), "System sleep is not observed: The system bus cannot be reached: No such file or directory"), 1);
    EXPECT_FALSE(fixture.recorder->systemSleep().isSleeping());
}

// The computer's login manager on a bus of the test's own.
struct SleepBus {
    PrivateMessageBus bus;
    std::unique_ptr<TestLoginManager> loginManager;

    SleepBus()
    {
        if (bus.started())
            loginManager = std::make_unique<TestLoginManager>(bus.address());
    }

    std::function<void(ScreenRecorder::Services&)> observer()
    {
        return [address = bus.address()](ScreenRecorder::Services& services) {
            services.makeSystemSleepObserver = [address](MainExecutor& executor, SystemSleepObserver::Handlers handlers) {
                return SystemSleepObserver::connect(address, executor, std::move(handlers));
            };
        };
    }
};

TEST(RecordingSystemSleepTests, TheLoginManagersSleepSignalPausesALiveRecordingAndLetsTheSleepGoOn)
{
    SleepBus sleepBus;
    if (!sleepBus.loginManager) {
        if (runningInCI())
            FAIL() << "dbus-daemon did not start";
        GTEST_SKIP() << "dbus-daemon did not start";
    }
    InterruptedRecordingFixture fixture({}, sleepBus.observer());
    auto& recorder = *fixture.recorder;
    ASSERT_TRUE(recorder.systemSleep().observer());
    EXPECT_EQ(sleepBus.loginManager->heldInhibitors().size(), 1u);
    fixture.captureFrames();

    // Another connection's signal is ignored; the login manager's, routed after it, is not.
    sleepBus.loginManager->emitPrepareForSleepFromAnotherSender(true);
    sleepBus.loginManager->emitPrepareForSleep(true);
    ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return recorder.systemSleep().isSleeping(); }, 30));
    // The bus daemon and the manager's sent reply hold copies of the inhibitor for a moment longer.
    EXPECT_TRUE(fixture.mainExecutor.runUntil([&] { return sleepBus.loginManager->heldInhibitors().empty(); }, 30))
        << "the delay is given back once the writer is sealed";
    driveUntilSleepTaskEnds(fixture);
    EXPECT_TRUE(recorder.isPaused.get());
    EXPECT_EQ(recorder.systemSleep().generation(), 1u);

    sleepBus.loginManager->emitPrepareForSleep(false);
    ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return !recorder.systemSleep().isSleeping(); }, 30));
    EXPECT_EQ(sleepBus.loginManager->heldInhibitors().size(), 1u);
    EXPECT_EQ(recorder.systemSleep().generation(), 1u);
}

}
}
