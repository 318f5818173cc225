#include "app/state/errors/AppErrorQueue.h"
#include "app/state/tests/AppStateTestSupport.h"

#include "app/model/recording/RecordingCompletionOutcome.h"
#include "platform/error/Error.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

namespace kestrovane::appStateRecordingStopTests {

using namespace kestrovane;

namespace {

using Phase = RecorderLifecycle::Phase;
using Lease = RecorderLifecycle::SegmentLease;

std::exception_ptr notRecording()
{
    return std::make_exception_ptr(Error(std::string(RecorderCompletionControl::notRecordingErrorCode), "Not currently recording"));
}

class AppStateRecordingStopTest : public ::testing::Test, public test::AppStateFixture { };

TEST_F(AppStateRecordingStopTest, StopsPausesAndAutoStopsAddressTheRightRecorderWhenTheirTaskRuns)
{
    struct Case {
        const char* name;
        bool screenRecording;
        bool deviceRecording;
        RecorderLifecycle screenLifecycle;
        std::function<void(AppState&)> act;
        std::vector<std::string> screenCalls;
        std::vector<std::string> deviceCalls;
    };
    const RecorderLifecycle live { Phase::live, std::nullopt };
    const Case cases[] = {
        { "stop with nothing recording", false, false, {}, [](AppState& s) { s.stopActiveRecording(); }, {}, {} },
        { "stop with both recording", true, true, live, [](AppState& s) { s.stopActiveRecording(); }, { "stop userRequested" }, {} },
        { "stop of the device", false, true, {}, [](AppState& s) { s.stopActiveRecording(); }, {}, { "stop userRequested" } },
        { "two quick toggles", true, false, live,
            [](AppState& s) {
                s.toggleActiveRecordingPause();
                s.toggleActiveRecordingPause();
            },
            { "pause", "resume" }, {} },
        { "toggle of the device", false, true, {}, [](AppState& s) { s.toggleActiveRecordingPause(); }, {}, { "pause" } },
        { "critical disk space while live", true, true, live, [](AppState& s) { s.autoStopRecordingForCriticalDiskSpace(); },
            { "stop criticalDiskSpace" }, {} },
        { "critical disk space while stopping", true, false, { Phase::stopping, std::nullopt },
            [](AppState& s) { s.autoStopRecordingForCriticalDiskSpace(); }, {}, {} },
        { "critical disk space while a pause finalizes", true, false, { Phase::live, Lease::pauseFinalizing },
            [](AppState& s) { s.autoStopRecordingForCriticalDiskSpace(); }, {}, {} },
        { "writer failure while live", true, false, { Phase::live, Lease::pausing }, [](AppState& s) { s.autoStopRecordingForWriterFailure(); },
            { "stop writerFailure" }, {} },
        { "writer failure with only the device recording", false, true, {}, [](AppState& s) { s.autoStopRecordingForWriterFailure(); }, {}, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        screenRecorder->calls.clear();
        deviceRecorder->calls.clear();
        screenRecorder->paused = deviceRecorder->paused = false;
        screenRecorder->recording = testCase.screenRecording;
        deviceRecorder->recording = testCase.deviceRecording;
        screenRecorder->lifecycleState = testCase.screenLifecycle;
        testCase.act(*state);
        // Nothing is asked before the task runs.
        EXPECT_TRUE(screenRecorder->calls.empty());
        EXPECT_TRUE(deviceRecorder->calls.empty());
        executor.runUntilIdle();
        EXPECT_EQ(screenRecorder->calls, testCase.screenCalls);
        EXPECT_EQ(deviceRecorder->calls, testCase.deviceCalls);
    }
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(AppStateRecordingStopTest, TheDeviceStopDeliversItsResultThroughTheDeviceRecorder)
{
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> url;
        std::exception_ptr error;
        std::vector<RecordingCompletionOutcome> delivered;
    };
    const Case cases[] = {
        { "saved", "/recordings/device.mov", nullptr, { RecordingCompletionOutcome::saved("/recordings/device.mov", "Audio was lost.") } },
        { "already ended", std::nullopt, notRecording(), {} },
        { "failed", std::nullopt, std::make_exception_ptr(Error("RecordingError.1", "The device went away.")),
            { RecordingCompletionOutcome::failed("The device went away.") } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        deviceRecorder->notified.clear();
        deviceRecorder->pendingStops.clear();
        deviceRecorder->completionNotice = "Audio was lost.";
        deviceRecorder->recording = true;
        state->stopActiveRecording();
        executor.runUntilIdle();
        ASSERT_EQ(deviceRecorder->pendingStops.size(), 1u);
        deviceRecorder->pendingStops[0](testCase.url, testCase.error);
        EXPECT_EQ(deviceRecorder->notified, testCase.delivered);
    }
    EXPECT_TRUE(takeQueuedErrors().empty());
}

TEST_F(AppStateRecordingStopTest, APauseThatFailsIsShownUnlessNothingWasRecording)
{
    screenRecorder->recording = true;
    state->toggleActiveRecordingPause();
    state->toggleActiveRecordingPause();
    executor.runUntilIdle();
    ASSERT_EQ(screenRecorder->pendingOperations.size(), 2u);
    screenRecorder->pendingOperations[0](notRecording());
    screenRecorder->pendingOperations[1](std::make_exception_ptr(Error("RecordingError.1", "The segment could not be started.")));
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "The segment could not be started." });
}

TEST_F(AppStateRecordingStopTest, AStopFailureIsQueuedOnceOrOnlyLoggedForAutomation)
{
    std::vector<LogRecord> lines;
    ScopedLogCapture capture([&](const LogRecord& line) {
        if (line.category == "AutomationServer")
            lines.push_back(line);
    });
    state->presentRecordingStopFailure(std::nullopt, false, "screen");
    state->presentRecordingStopFailure("The file could not be merged.", true, "device");
    EXPECT_FALSE(state->errors().showsError().get());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::error);
    EXPECT_EQ(lines[0].message, "[auto] recording stop failure not shown as a modal (automation-owned device completion; already returned to "
                                "the caller): The file could not be merged.");

    state->presentRecordingStopFailure("The file could not be merged.", false, "screen");
    state->presentRecordingStopFailure("The file could not be merged.", false, "screen");
    EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { "The file could not be merged." });
}

}

}
