#pragma once

#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/tests/support/LiveSegmentFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace kestrovane::test {

using Phase = ScreenRecordingLifecycle::Phase;
using Event = ScreenRecordingLifecycle::Event;

inline const std::string sessionEndedText = "The recording was saved. The capture session ended.";
inline const std::string partialLossText = "Some video or audio data may be missing or degraded. Review the recording before exporting.";

inline std::string permissionText()
{
    return RecordingError::permissionDenied().errorDescription();
}

// A live recording that the test pauses, resumes, stops and interrupts through its stream, keeping
// every outcome the recorder delivers and every auto-stop announcement, in the order they came.
struct InterruptedRecordingFixture : LiveSegmentFixture {
    struct Answer {
        bool done = false;
        std::exception_ptr error;

        std::string errorText() const { return error ? errorDescription(error) : std::string(); }
    };
    struct Stopped {
        bool done = false;
        std::optional<std::filesystem::path> url;
        std::exception_ptr error;
    };

    // "auto-stop" for an announcement, "outcome" for a delivery.
    std::vector<std::string> events;
    std::vector<RecordingCompletionOutcome> outcomes;
    std::vector<RecordingTerminationReason> announced;

    explicit InterruptedRecordingFixture(const std::function<void(ScriptedCaptureStream&)>& script = {},
        const std::function<void(ScreenRecorder::Services&)>& adjust = {})
        : LiveSegmentFixture(script, adjust)
    {
        recorder->onRecordingCompletion = [this](const RecordingCompletionOutcome& outcome) {
            events.push_back("outcome");
            outcomes.push_back(outcome);
        };
        recorder->onAutoStopWillNotify = [this](const RecordingTerminationReason& reason) {
            events.push_back("auto-stop");
            announced.push_back(reason);
        };
    }

    ~InterruptedRecordingFixture()
    {
        for (const auto& outcome : outcomes) {
            if (outcome.url) {
                recorder->acknowledgeCompletedRecordingHandoff(*outcome.url);
                std::filesystem::remove(*outcome.url);
            }
        }
    }

    // The recording starts over in one segment whose writer cannot finish its movie; answers its file.
    std::filesystem::path restartWithFailingWriter()
    {
        failFinish = true;
        recorder->recordingOutputSession().stream.reset();
        recorder->cleanupRecordingFiles();
        const auto damaged = startSegment(smallDisplayFilter());
        EXPECT_FALSE(damaged.error) << damaged.errorText();
        return damaged.url.value_or(std::filesystem::path());
    }

    // The movie a stop handed over goes back to the test, which removes it.
    void release(const Stopped& stopped)
    {
        ASSERT_TRUE(stopped.url);
        recorder->acknowledgeCompletedRecordingHandoff(*stopped.url);
        std::filesystem::remove(*stopped.url);
    }

    void requestPause(Answer& answer)
    {
        recorder->pauseRecording([&answer](std::exception_ptr error) { answer = { true, error }; });
    }
    Answer pause()
    {
        Answer answer;
        requestPause(answer);
        driveUntil(answer.done);
        return answer;
    }
    void requestResume(Answer& answer)
    {
        recorder->resumeRecording([&answer](std::exception_ptr error) { answer = { true, error }; });
    }
    Answer resume()
    {
        Answer answer;
        requestResume(answer);
        driveUntil(answer.done);
        // The resumed recording's one-second ticks would hold the drive back in real time.
        recorder->duration().stopDurationTimer();
        return answer;
    }
    void requestStop(Stopped& stopped)
    {
        recorder->stopRecording(RecordingTerminationReason::userRequested(), std::nullopt,
            [&stopped](std::optional<std::filesystem::path> url, std::exception_ptr error) { stopped = { true, std::move(url), error }; });
    }
    void terminate(RecordingTerminationReason reason)
    {
        bool done = false;
        recorder->terminate(std::move(reason), [&done] { done = true; });
        driveUntil(done);
        mainExecutor.runUntilIdle();
    }

    // The current stream reports that it stopped by itself.
    void reportStreamStop(std::int64_t code, const std::string& domain = CaptureStreamError::captureDomain)
    {
        streams.made.back()->stopHandler(CaptureStreamError(domain, code, "stream stopped"));
    }
    // Drives until the recording was stopped and its outcome delivered.
    void driveUntilDelivered()
    {
        driveUntilTrue([this] { return !outcomes.empty(); });
    }
    // Drives until the recording captures a segment with no operation holding it.
    void driveUntilCapturing()
    {
        driveUntilTrue([this] { return recorder->lifecycle().current == Phase::live(std::nullopt) && recorder->recordingOutputSession().stream; });
    }

    // Moves the clock in small steps alongside real time until `done`: the finishing encoder answers
    // in real time, and the clock does not race ahead of it through the writer's polls.
    void driveAlongRealTime(const std::function<bool()>& done)
    {
        for (int step = 0; step < 20'000 && !done(); ++step) {
            mainExecutor.runUntil(done, 0.005);
            if (!done())
                clock.advance(0.01);
        }
        ASSERT_TRUE(done());
    }

    // Moves the wall clock to exactly `instant`.
    void advanceTo(Iso8601::Instant instant)
    {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(instant - clock.wallNow()).count();
        clock.advance(static_cast<double>(micros) / 1e6);
        ASSERT_EQ(clock.wallNow(), instant);
    }

    bool loggedAt(LogLevel level, const std::string& line) const
    {
        const auto found = lines(level);
        return std::find(found.begin(), found.end(), line) != found.end();
    }

    std::size_t countHandled(const std::string& message) const
    {
        return static_cast<std::size_t>(
            std::count_if(handledMessages.begin(), handledMessages.end(), [&](const auto& handled) { return handled.first == message; }));
    }
};

}
