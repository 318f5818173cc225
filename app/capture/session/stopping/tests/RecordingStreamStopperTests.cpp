#include "app/capture/session/stopping/RecordingStreamStopper.h"

#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

namespace kestrovane::recordingStreamStopperTests {

using namespace kestrovane;

namespace {

using Outcome = RecordingStreamStopper::Outcome;

// A stopper on a hand-driven time: each sleep is held until the test wakes it at a time of its choice.
struct StopperHarness {
    double time = 0;
    std::vector<double> steps;
    std::function<void(std::exception_ptr)> pendingWake;
    RecordingStreamStopper::StreamCompletion answer;
    std::vector<std::optional<RecordingStreamStopper::Result>> results;
    std::vector<std::string> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "ScreenRecorder")
            lines.push_back(std::string(logLevelName(record.level)) + ": " + record.message);
    } };

    RecordingStreamStopper stopper { [this] { return time; },
        [this](double seconds, std::stop_token, std::function<void(std::exception_ptr)> wake) {
            steps.push_back(seconds);
            pendingWake = std::move(wake);
        } };

    void stop(double soft, double hard, const std::function<void(RecordingStreamStopper::StreamCompletion)>& request = {})
    {
        stopper.stop(
            [this, request](RecordingStreamStopper::StreamCompletion completion) {
                answer = completion;
                if (request)
                    request(completion);
            },
            soft, hard, "Stop test", {}, [this](RecordingStreamStopper::Result result) { results.emplace_back(std::move(result)); });
    }

    void wakeAt(double at)
    {
        ASSERT_TRUE(pendingWake);
        time = at;
        std::exchange(pendingWake, {})(nullptr);
    }

    void wakeUntilDone()
    {
        while (results.empty() && pendingWake)
            wakeAt(time + steps.back());
    }
};

std::string describe(const RecordingStreamStopper::Result& result)
{
    if (const auto* outcome = std::get_if<Outcome>(&result)) {
        switch (*outcome) {
        case Outcome::completed:
            return "completed";
        case Outcome::softTimedOut:
            return "softTimedOut";
        case Outcome::hardTimedOut:
            return "hardTimedOut";
        }
    }
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(result));
    } catch (const CaptureStreamError& error) {
        return "stream error " + error.domain() + " " + std::to_string(error.number()) + " " + error.message();
    } catch (const Error& error) {
        return "error " + error.code();
    }
}

const ScreenCaptureErrorSnapshot refused { "com.kestrovane.capture", -3801, "Capture was refused" };

}

TEST(RecordingStreamStopperTests, TheSoftTimeOutWarnsAtItsBoundaryButOnlyAnAnswerAboveItIsLate)
{
    const struct {
        const char* name;
        std::vector<double> wakes;
        // The stream answers before the wake with this index.
        std::size_t answerBeforeWake;
        const char* outcome;
        std::vector<std::string> lines;
    } cases[] = {
        { "answered within the soft time-out", { 0.1, 0.2 }, 1, "completed", { "info: Stop test stopCapture completed in 0.200s" } },
        { "answered when the soft time-out is read", { 15 }, 0, "completed", { "info: Stop test stopCapture completed in 15.000s" } },
        { "still running at the soft time-out, then answered there", { 15, 15 }, 1, "completed",
            { "error: Stop test stopCapture still running after soft timeout 15s", "info: Stop test stopCapture completed in 15.000s" } },
        { "answered after 20 s", { 14.95, 15.05, 20 }, 2, "softTimedOut",
            { "error: Stop test stopCapture still running after soft timeout 15s",
                "error: Stop test stopCapture completed in 20.000s (exceeded soft timeout 15s)" } },
        { "answered just above the soft time-out", { 15.0004 }, 0, "softTimedOut",
            { "error: Stop test stopCapture completed in 15.000s (exceeded soft timeout 15s)" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StopperHarness harness;
        harness.stop(15, 60);
        for (std::size_t index = 0; index < testCase.wakes.size(); ++index) {
            if (index == testCase.answerBeforeWake)
                harness.answer(std::nullopt);
            harness.wakeAt(testCase.wakes[index]);
        }
        ASSERT_EQ(harness.results.size(), 1u);
        EXPECT_EQ(describe(*harness.results[0]), testCase.outcome);
        EXPECT_EQ(harness.lines, testCase.lines);
    }
}

TEST(RecordingStreamStopperTests, AStreamThatNeverAnswersEndsInAHardTimeOutWithOneWarning)
{
    StopperHarness harness;
    harness.stop(15, 60);
    harness.wakeUntilDone();
    ASSERT_EQ(harness.results.size(), 1u);
    EXPECT_EQ(describe(*harness.results[0]), "hardTimedOut");
    EXPECT_EQ(harness.lines,
        (std::vector<std::string> { "error: Stop test stopCapture still running after soft timeout 15s",
            "error: Stop test stopCapture HARD timed out after 60.000s (hard=60s)" }));
    EXPECT_GE(harness.steps.size(), 600u);
    for (double step : harness.steps) {
        EXPECT_GT(step, 0);
        EXPECT_LE(step, 0.1);
    }

    // An answer after giving up changes nothing.
    harness.answer(refused);
    harness.answer(std::nullopt);
    EXPECT_EQ(harness.results.size(), 1u);
    EXPECT_FALSE(harness.pendingWake);
}

TEST(RecordingStreamStopperTests, AHardTimeOutOfZeroOrNotANumberEndsAtTheFirstPollUnlessTheStreamAnsweredInsideTheRequest)
{
    const struct {
        const char* name;
        double hard;
        bool answersInside;
        const char* outcome;
    } cases[] = {
        { "zero, no answer", 0, false, "hardTimedOut" },
        { "zero, answered inside the request", 0, true, "completed" },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), false, "hardTimedOut" },
        { "negative", -1, false, "hardTimedOut" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StopperHarness harness;
        harness.stop(0, testCase.hard, [&](const RecordingStreamStopper::StreamCompletion& completion) {
            if (testCase.answersInside)
                completion(std::nullopt);
        });
        ASSERT_EQ(harness.results.size(), 1u);
        EXPECT_EQ(describe(*harness.results[0]), testCase.outcome);
        EXPECT_TRUE(harness.steps.empty());
    }
}

TEST(RecordingStreamStopperTests, TheFirstAnswerWinsAndAFailureIsRebuiltAsTheStreamsError)
{
    const struct {
        const char* name;
        std::vector<std::optional<ScreenCaptureErrorSnapshot>> answers;
        const char* outcome;
    } cases[] = {
        { "error, then success", { refused, std::nullopt }, "stream error com.kestrovane.capture -3801 Capture was refused" },
        { "success, then error", { std::nullopt, refused }, "completed" },
        { "the snapshot of a stop without an error", { ScreenCaptureErrorSnapshot::fromStreamStopError(nullptr) },
            "stream error com.kestrovane.ScreenCaptureCallback 0 Recording stopped unexpectedly." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StopperHarness harness;
        harness.stop(15, 60);
        for (const auto& answer : testCase.answers)
            harness.answer(answer);
        harness.wakeAt(0.1);
        ASSERT_EQ(harness.results.size(), 1u);
        EXPECT_EQ(describe(*harness.results[0]), testCase.outcome);
    }
    const CaptureStreamError streamError("com.kestrovane.capture", -3852, "Display went away");
    EXPECT_EQ(ScreenCaptureErrorSnapshot::fromStreamStopError(&streamError),
        (ScreenCaptureErrorSnapshot { "com.kestrovane.capture", -3852, "Display went away" }));
}

TEST(RecordingStreamStopperTests, AnswersFromSeveralThreadsAtOnceGiveExactlyOneOfThem)
{
    StopperHarness harness;
    harness.stop(15, 60);
    std::vector<std::thread> threads;
    for (int index = 0; index < 8; ++index) {
        threads.emplace_back([&harness, index] {
            for (int repeat = 0; repeat < 50; ++repeat)
                harness.answer(ScreenCaptureErrorSnapshot { "thread", index, "answer" });
        });
    }
    for (auto& thread : threads)
        thread.join();
    harness.wakeAt(0.1);
    ASSERT_EQ(harness.results.size(), 1u);
    const std::string outcome = describe(*harness.results[0]);
    EXPECT_TRUE(outcome.starts_with("stream error thread ")) << outcome;
}

TEST(RecordingStreamStopperTests, OnTheExecutorAnAnswerFromAnotherThreadIsNoticedAtTheNextPollAndCancellationEndsTheWait)
{
    ManualClock clock;
    MainExecutor executor(clock);
    const RecordingStreamStopper stopper(executor);

    RecordingStreamStopper::StreamCompletion answer;
    std::optional<RecordingStreamStopper::Result> result;
    stopper.stop([&](RecordingStreamStopper::StreamCompletion completion) { answer = std::move(completion); }, 15, 60, "Executor", {},
        [&](RecordingStreamStopper::Result outcome) { result = std::move(outcome); });
    executor.runUntilIdle();
    EXPECT_FALSE(result);
    std::thread([&] { answer(std::nullopt); }).join();
    executor.runUntilIdle();
    EXPECT_FALSE(result) << "the answer waits for the next poll";
    clock.advance(0.1);
    executor.runUntilIdle();
    ASSERT_TRUE(result);
    EXPECT_EQ(describe(*result), "completed");

    std::stop_source cancellation;
    std::optional<RecordingStreamStopper::Result> cancelled;
    stopper.stop([](RecordingStreamStopper::StreamCompletion) { }, 15, 60, "Executor", cancellation.get_token(),
        [&](RecordingStreamStopper::Result outcome) { cancelled = std::move(outcome); });
    executor.runUntilIdle();
    std::thread([&] { cancellation.request_stop(); }).join();
    executor.runUntilIdle();
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(describe(*cancelled), "error cancelled");
    EXPECT_FALSE(executor.nextDeadline()) << "the cancelled timer is gone";
}

TEST(RecordingStreamStopperTests, AFailingSleepEndsTheStopWithItsFailure)
{
    std::optional<RecordingStreamStopper::Result> result;
    const RecordingStreamStopper stopper([] { return 0.0; },
        [](double, std::stop_token, std::function<void(std::exception_ptr)> wake) { wake(std::make_exception_ptr(Error("sleep.failed", "No timer"))); });
    stopper.stop([](RecordingStreamStopper::StreamCompletion) { }, 15, 60, "Sleep", {},
        [&](RecordingStreamStopper::Result outcome) { result = std::move(outcome); });
    ASSERT_TRUE(result);
    EXPECT_EQ(describe(*result), "error sleep.failed");
}

}
