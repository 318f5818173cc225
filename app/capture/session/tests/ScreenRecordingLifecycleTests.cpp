#include "app/capture/session/ScreenRecordingLifecycle.h"

#include <gtest/gtest.h>

namespace kestrovane::screenRecordingLifecycleTests {

using namespace kestrovane;

namespace {

using Phase = ScreenRecordingLifecycle::Phase;
using Event = ScreenRecordingLifecycle::Event;
using Stop = RecordingErrorMapper::UnexpectedStopReason;

const auto user = RecordingTerminationReason::userRequested();
const auto quitting = RecordingTerminationReason::appTermination();

}

TEST(ScreenRecordingLifecycleTests, EachEventMovesToItsPhaseOrIsRefused)
{
    const struct {
        Phase from;
        Event event;
        std::optional<Phase> to;
    } cases[] = {
        { Phase::idle(), Event::beginPreparing(), Phase::preparing() },
        { Phase::preparing(), Event::beginPreparing(), Phase::preparing() },
        { Phase::live(std::nullopt), Event::beginPreparing(), std::nullopt },
        { Phase::finalizing(user), Event::beginPreparing(), std::nullopt },
        { Phase::preparing(), Event::endPreparing(), Phase::idle() },
        { Phase::live(std::nullopt), Event::endPreparing(), Phase::live(std::nullopt) },
        { Phase::idle(), Event::endPreparing(), Phase::idle() },
        { Phase::stopping(user, SegmentLease::resuming), Event::endPreparing(), Phase::stopping(user, SegmentLease::resuming) },
        { Phase::preparing(), Event::publishLive(), Phase::live(std::nullopt) },
        { Phase::idle(), Event::publishLive(), std::nullopt },
        { Phase::live(std::nullopt), Event::publishLive(), std::nullopt },
        // Leases and their families.
        { Phase::live(std::nullopt), Event::acquireLease(SegmentLease::pausing), Phase::live(SegmentLease::pausing) },
        { Phase::live(std::nullopt), Event::acquireLease(SegmentLease::resuming), Phase::live(SegmentLease::resuming) },
        { Phase::live(std::nullopt), Event::acquireLease(SegmentLease::reconnecting), Phase::live(SegmentLease::reconnecting) },
        { Phase::live(std::nullopt), Event::acquireLease(SegmentLease::pauseFinalizing), std::nullopt },
        { Phase::live(SegmentLease::pausing), Event::acquireLease(SegmentLease::pauseFinalizing), Phase::live(SegmentLease::pauseFinalizing) },
        { Phase::live(SegmentLease::resuming), Event::acquireLease(SegmentLease::pausing), std::nullopt },
        { Phase::live(SegmentLease::pausing), Event::acquireLease(SegmentLease::pausing), std::nullopt },
        { Phase::preparing(), Event::acquireLease(SegmentLease::pausing), std::nullopt },
        { Phase::live(SegmentLease::pauseFinalizing), Event::releaseLease(SegmentLease::pausing), Phase::live(std::nullopt) },
        { Phase::live(SegmentLease::pausing), Event::releaseLease(SegmentLease::pauseFinalizing), Phase::live(std::nullopt) },
        { Phase::live(SegmentLease::resuming), Event::releaseLease(SegmentLease::resuming), Phase::live(std::nullopt) },
        { Phase::live(SegmentLease::reconnecting), Event::releaseLease(SegmentLease::resuming), std::nullopt },
        { Phase::live(std::nullopt), Event::releaseLease(SegmentLease::pausing), std::nullopt },
        { Phase::idle(), Event::releaseLease(SegmentLease::pausing), std::nullopt },
        // A stop that begins while a lease is held waits for its release.
        { Phase::live(SegmentLease::resuming), Event::beginStop(user), Phase::stopping(user, SegmentLease::resuming) },
        { Phase::live(std::nullopt), Event::beginStop(quitting), Phase::stopping(quitting, std::nullopt) },
        { Phase::stopping(user, SegmentLease::resuming), Event::releaseCapture(), std::nullopt },
        { Phase::stopping(user, SegmentLease::resuming), Event::releaseLease(SegmentLease::resuming), Phase::stopping(user, std::nullopt) },
        { Phase::stopping(user, SegmentLease::pauseFinalizing), Event::releaseLease(SegmentLease::pausing), Phase::stopping(user, std::nullopt) },
        { Phase::stopping(user, SegmentLease::resuming), Event::releaseLease(SegmentLease::reconnecting), std::nullopt },
        { Phase::stopping(user, std::nullopt), Event::releaseLease(SegmentLease::resuming), std::nullopt },
        { Phase::stopping(user, std::nullopt), Event::releaseCapture(), Phase::finalizing(user) },
        { Phase::stopping(user, std::nullopt), Event::beginStop(quitting), std::nullopt },
        { Phase::finalizing(user), Event::beginStop(quitting), std::nullopt },
        { Phase::preparing(), Event::beginStop(quitting), std::nullopt },
        { Phase::live(std::nullopt), Event::releaseCapture(), std::nullopt },
        { Phase::finalizing(user), Event::releaseCapture(), std::nullopt },
        { Phase::stopping(user, SegmentLease::reconnecting), Event::finishStop(), Phase::idle() },
        { Phase::stopping(user, std::nullopt), Event::finishStop(), Phase::idle() },
        { Phase::finalizing(user), Event::finishStop(), Phase::idle() },
        { Phase::idle(), Event::finishStop(), std::nullopt },
        { Phase::preparing(), Event::finishStop(), std::nullopt },
        { Phase::live(SegmentLease::pausing), Event::finishStop(), std::nullopt },
        // Events built without their payload are refused rather than read.
        { Phase::live(std::nullopt), Event { Event::Kind::acquireLease }, std::nullopt },
        { Phase::live(std::nullopt), Event { Event::Kind::beginStop }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(description(testCase.event) + " in " + description(testCase.from));
        EXPECT_EQ(ScreenRecordingLifecycle::phase(testCase.from, testCase.event), testCase.to);
    }
}

TEST(ScreenRecordingLifecycleTests, ARefusedEventChangesNothingSoTheFirstStopReasonStays)
{
    ScreenRecordingLifecycle lifecycle;
    EXPECT_TRUE(lifecycle.apply(Event::beginPreparing()));
    EXPECT_TRUE(lifecycle.apply(Event::publishLive()));
    EXPECT_TRUE(lifecycle.apply(Event::endPreparing()));
    EXPECT_TRUE(lifecycle.apply(Event::acquireLease(SegmentLease::pausing)));
    EXPECT_TRUE(lifecycle.apply(Event::beginStop(user)));
    EXPECT_FALSE(lifecycle.apply(Event::beginStop(quitting)));
    EXPECT_FALSE(lifecycle.apply(Event::releaseCapture()));
    EXPECT_EQ(lifecycle.current, Phase::stopping(user, SegmentLease::pausing));
    EXPECT_TRUE(lifecycle.apply(Event::releaseLease(SegmentLease::pauseFinalizing)));
    EXPECT_TRUE(lifecycle.apply(Event::releaseCapture()));
    EXPECT_EQ(lifecycle.current, Phase::finalizing(user));
    EXPECT_TRUE(lifecycle.apply(Event::finishStop()));
    EXPECT_EQ(lifecycle.current, Phase::idle());
}

TEST(ScreenRecordingLifecycleTests, PhasesEventsAndLeasesHaveTheTextualFormsTheRefusalLogsPrint)
{
    const struct {
        std::string text;
        const char* expected;
    } cases[] = {
        { description(Phase::idle()), "idle" },
        { description(Phase::live(std::nullopt)), "live(none)" },
        { description(Phase::live(SegmentLease::pauseFinalizing)), "live(pauseFinalizing)" },
        { description(Phase::stopping(RecordingTerminationReason::streamStopped(Stop::systemStopped, "health check"), SegmentLease::reconnecting)),
            "stopping(streamStopped(systemStopped, health check), awaiting: reconnecting)" },
        { description(Phase::finalizing(RecordingTerminationReason::criticalDiskSpace())), "finalizing(criticalDiskSpace)" },
        { description(Event::acquireLease(SegmentLease::resuming)), "acquireLease(resuming)" },
        { description(Event::beginStop(RecordingTerminationReason::systemSleep())), "beginStop(systemSleep)" },
        { description(Event::releaseCapture()), "releaseCapture" },
        { description(SegmentLease::pausing), "pausing" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.expected);
        EXPECT_EQ(testCase.text, testCase.expected);
    }
}

}
