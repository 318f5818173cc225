#include "app/capture/tests/support/ScreenRecorderFixture.h"

#include <gtest/gtest.h>

namespace kestrovane::screenRecorderLifecycleTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Phase = ScreenRecordingLifecycle::Phase;
using Event = ScreenRecordingLifecycle::Event;

struct Flags {
    bool isPreparingRecording = false;
    bool isRecording = false;
    bool isFinalizingStop = false;
    bool isReconnecting = false;
    bool microphoneActive = false;

    bool operator==(const Flags&) const = default;
};

Flags flagsOf(const ScreenRecorder& recorder)
{
    return { recorder.isPreparingRecording.get(), recorder.isRecording.get(), recorder.isFinalizingStop.get(), recorder.isReconnecting.get(),
        recorder.microphoneMonitor()->state().active };
}

std::string describe(const Flags& flags)
{
    return std::string("preparing=") + (flags.isPreparingRecording ? "1" : "0") + " recording=" + (flags.isRecording ? "1" : "0")
        + " finalizing=" + (flags.isFinalizingStop ? "1" : "0") + " reconnecting=" + (flags.isReconnecting ? "1" : "0")
        + " microphone=" + (flags.microphoneActive ? "1" : "0");
}

// The events that bring a new recorder into the phase.
std::vector<Event> pathTo(const Phase& phase)
{
    std::vector<Event> events;
    if (phase.kind == Phase::Kind::idle)
        return events;
    events.push_back(Event::beginPreparing());
    if (phase.kind == Phase::Kind::preparing)
        return events;
    events.push_back(Event::publishLive());
    const std::optional<SegmentLease> lease = phase.kind == Phase::Kind::finalizing ? std::nullopt : phase.lease;
    if (lease == SegmentLease::pauseFinalizing)
        events.push_back(Event::acquireLease(SegmentLease::pausing));
    if (lease)
        events.push_back(Event::acquireLease(*lease));
    if (phase.kind == Phase::Kind::live)
        return events;
    events.push_back(Event::beginStop(*phase.reason));
    if (phase.kind == Phase::Kind::finalizing)
        events.push_back(Event::releaseCapture());
    return events;
}

}

TEST(ScreenRecorderLifecycleTests, EachEventInEachPhaseMovesThePhaseAndExactlyItsFlags)
{
    const auto user = RecordingTerminationReason::userRequested();
    const Flags idle {};
    const Flags preparing { .isPreparingRecording = true };
    const Flags live { .isRecording = true, .microphoneActive = true };
    // A pause or resume lease leaves the microphone alone; the pause flag is what silences it.
    const Flags liveHeld = live;
    const Flags reconnecting { .isRecording = true, .isReconnecting = true };
    const Flags stopping { .isRecording = true, .isFinalizingStop = true };
    const Flags stoppingReconnect { .isRecording = true, .isFinalizingStop = true, .isReconnecting = true };
    const Flags finalizing { .isFinalizingStop = true };

    const struct Case {
        const char* name;
        Phase from;
        Event event;
        std::optional<Phase> to; // none: refused
        Flags flags;             // after the event
    } cases[] = {
        { "idle begins preparing", Phase::idle(), Event::beginPreparing(), Phase::preparing(), preparing },
        { "preparing again", Phase::preparing(), Event::beginPreparing(), Phase::preparing(), preparing },
        { "preparing ends", Phase::preparing(), Event::endPreparing(), Phase::idle(), idle },
        { "end of preparing while idle", Phase::idle(), Event::endPreparing(), Phase::idle(), idle },
        { "end of preparing while live changes nothing", Phase::live(std::nullopt), Event::endPreparing(), Phase::live(std::nullopt), live },
        { "goes live", Phase::preparing(), Event::publishLive(), Phase::live(std::nullopt), live },
        { "live while idle is refused", Phase::idle(), Event::publishLive(), std::nullopt, idle },
        { "live twice is refused", Phase::live(std::nullopt), Event::publishLive(), std::nullopt, live },
        { "pausing", Phase::live(std::nullopt), Event::acquireLease(SegmentLease::pausing), Phase::live(SegmentLease::pausing), liveHeld },
        { "resuming", Phase::live(std::nullopt), Event::acquireLease(SegmentLease::resuming), Phase::live(SegmentLease::resuming), liveHeld },
        { "reconnecting", Phase::live(std::nullopt), Event::acquireLease(SegmentLease::reconnecting), Phase::live(SegmentLease::reconnecting),
            reconnecting },
        { "pause finalizing without a pause is refused", Phase::live(std::nullopt), Event::acquireLease(SegmentLease::pauseFinalizing),
            std::nullopt, live },
        { "resuming during a pause is refused", Phase::live(SegmentLease::pausing), Event::acquireLease(SegmentLease::resuming), std::nullopt,
            liveHeld },
        { "pause finalizing", Phase::live(SegmentLease::pausing), Event::acquireLease(SegmentLease::pauseFinalizing),
            Phase::live(SegmentLease::pauseFinalizing), liveHeld },
        { "a pause released by its later name", Phase::live(SegmentLease::pausing), Event::releaseLease(SegmentLease::pauseFinalizing),
            Phase::live(std::nullopt), live },
        { "a finalizing pause released by its first name", Phase::live(SegmentLease::pauseFinalizing), Event::releaseLease(SegmentLease::pausing),
            Phase::live(std::nullopt), live },
        { "resume released", Phase::live(SegmentLease::resuming), Event::releaseLease(SegmentLease::resuming), Phase::live(std::nullopt), live },
        { "reconnect released", Phase::live(SegmentLease::reconnecting), Event::releaseLease(SegmentLease::reconnecting), Phase::live(std::nullopt),
            live },
        { "another lease's release is refused", Phase::live(SegmentLease::resuming), Event::releaseLease(SegmentLease::reconnecting), std::nullopt,
            liveHeld },
        { "a stop begins", Phase::live(std::nullopt), Event::beginStop(user), Phase::stopping(user, std::nullopt), stopping },
        { "a stop during a pause waits for it", Phase::live(SegmentLease::pausing), Event::beginStop(user),
            Phase::stopping(user, SegmentLease::pausing), stopping },
        { "a stop during a reconnect", Phase::live(SegmentLease::reconnecting), Event::beginStop(user),
            Phase::stopping(user, SegmentLease::reconnecting), stoppingReconnect },
        { "a stop while preparing is refused", Phase::preparing(), Event::beginStop(user), std::nullopt, preparing },
        { "capture is not released while a pause holds it", Phase::stopping(user, SegmentLease::pausing), Event::releaseCapture(), std::nullopt,
            stopping },
        { "the awaited pause is released", Phase::stopping(user, SegmentLease::pausing), Event::releaseLease(SegmentLease::pausing),
            Phase::stopping(user, std::nullopt), stopping },
        { "the awaited reconnect is released", Phase::stopping(user, SegmentLease::reconnecting), Event::releaseLease(SegmentLease::reconnecting),
            Phase::stopping(user, std::nullopt), stopping },
        { "capture released", Phase::stopping(user, std::nullopt), Event::releaseCapture(), Phase::finalizing(user), finalizing },
        { "a stop finishes from stopping", Phase::stopping(user, SegmentLease::resuming), Event::finishStop(), Phase::idle(), idle },
        { "a stop finishes from finalizing", Phase::finalizing(user), Event::finishStop(), Phase::idle(), idle },
        { "a finish while live is refused", Phase::live(std::nullopt), Event::finishStop(), std::nullopt, live },
        { "a second stop is refused", Phase::stopping(user, std::nullopt), Event::beginStop(RecordingTerminationReason::systemSleep()),
            std::nullopt, stopping },
    };

    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScreenRecorderFixture fixture;
        auto recorder = fixture.makeRecorder();
        for (const auto& step : pathTo(testCase.from))
            ASSERT_TRUE(recorder->transitionLifecycle(step)) << description(step);
        ASSERT_EQ(recorder->lifecycle().current, testCase.from);
        fixture.logLines.clear();

        int announcements = 0;
        auto connection = recorder->objectWillChange().connect([&] { ++announcements; });
        const Flags before = flagsOf(*recorder);

        const bool accepted = recorder->transitionLifecycle(testCase.event);
        EXPECT_EQ(accepted, testCase.to.has_value());
        EXPECT_EQ(recorder->lifecycle().current, testCase.to.value_or(testCase.from));
        const Flags after = flagsOf(*recorder);
        EXPECT_EQ(after, testCase.flags) << describe(after);
        EXPECT_EQ(recorder->recordingStateStore().isRecording, after.isRecording);

        // Only the flags that changed were assigned, and a refusal only logs.
        const int changedFlags = (before.isPreparingRecording != after.isPreparingRecording) + (before.isRecording != after.isRecording)
            + (before.isFinalizingStop != after.isFinalizingStop) + (before.isReconnecting != after.isReconnecting);
        EXPECT_EQ(announcements, changedFlags);
        const auto errors = fixture.lines(LogLevel::error);
        if (accepted) {
            EXPECT_TRUE(errors.empty());
        } else {
            EXPECT_EQ(errors, std::vector<std::string> { "Refused recording lifecycle event " + description(testCase.event) + " in "
                                                         + description(testCase.from) });
        }
    }
}

TEST(ScreenRecorderLifecycleTests, AStopBegunDuringAPauseKeepsRecordingUntilItFinishes)
{
    ScreenRecorderFixture fixture;
    auto recorder = fixture.makeRecorder();
    const auto user = RecordingTerminationReason::userRequested();
    for (const auto& event : { Event::beginPreparing(), Event::publishLive(), Event::acquireLease(SegmentLease::pausing), Event::beginStop(user) })
        ASSERT_TRUE(recorder->transitionLifecycle(event));
    EXPECT_TRUE(recorder->isRecording.get());
    EXPECT_TRUE(recorder->isFinalizingStop.get());

    EXPECT_FALSE(recorder->transitionLifecycle(Event::releaseCapture()));
    EXPECT_TRUE(recorder->transitionLifecycle(Event::releaseLease(SegmentLease::pauseFinalizing)));
    EXPECT_TRUE(recorder->isRecording.get());
    EXPECT_TRUE(recorder->transitionLifecycle(Event::releaseCapture()));
    EXPECT_FALSE(recorder->isRecording.get());
    EXPECT_TRUE(recorder->isFinalizingStop.get());
    EXPECT_TRUE(recorder->transitionLifecycle(Event::finishStop()));
    EXPECT_FALSE(recorder->isRecording.get() || recorder->isFinalizingStop.get() || recorder->isPreparingRecording.get()
        || recorder->isReconnecting.get());
    EXPECT_FALSE(recorder->microphoneMonitor()->state().active);
    EXPECT_FALSE(recorder->recordingStateStore().isRecording);
}

}
