#pragma once

#include "app/capture/duration/RecordingDurationClock.h"
#include "app/capture/tests/support/RecorderStartFixture.h"
#include "app/capture/writer/tests/WriterTestSamples.h"
#include "platform/media/tests/ScriptedMediaWriter.h"

#include <gtest/gtest.h>

namespace kestrovane::test {

using WriterKind = SampleBufferWriter::State::Kind;

// A live display recording whose segment writers run on the fixture's clock, so that the capture end
// and the frames share one host clock. `failFinish` gives the next writer a media writer whose finish
// fails.
struct LiveSegmentFixture : RecorderStartFixture {
    bool failFinish = false;

    LiveSegmentFixture(const std::function<void(ScriptedCaptureStream&)>& script = {},
        const std::function<void(ScreenRecorder::Services&)>& adjust = {})
    {
        streams.script = script;
        makeRecorder([this, &adjust](ScreenRecorder::Services& services) {
            if (adjust)
                adjust(services);
            services.makeSegmentWriter = [this](const std::filesystem::path& url, std::shared_ptr<MicrophoneCaptureMonitor> monitor) {
                auto factory = SampleBufferWriter::defaultMediaWriterFactory();
                if (failFinish) {
                    factory = [](const std::filesystem::path& path) -> std::unique_ptr<MediaWriter> {
                        // What an encoder that gave up leaves behind.
                        writeFile(path, "an unfinished movie");
                        auto media = std::make_unique<ScriptedMediaWriter>();
                        media->finishBehaviour = ScriptedMediaWriter::Finish::fail;
                        return media;
                    };
                }
                return SampleBufferWriter::create(url, std::move(monitor), clock, std::move(factory), mainExecutor);
            };
        });
        recorder->captureTarget().setContentFilter(smallDisplayFilter());
        const auto outcome = start();
        EXPECT_FALSE(outcome.error) << outcome.errorText();
        recorder->duration().stopDurationTimer();
    }

    ~LiveSegmentFixture()
    {
        recorder->recordingOutputSession().stream.reset();
        recorder->cleanupRecordingFiles();
    }

    std::shared_ptr<SampleBufferWriter> writer() const { return recorder->recordingOutputSession().sampleBufferWriter; }

    // Half a second of frames, one every 1/30 s of the fixture's clock.
    void captureFrames()
    {
        const auto frame = solidFrame(320, 240, 40, 160, 200);
        for (int index = 0; index < 15; ++index) {
            writer()->stream(screenSample(frame, clock.hostNow()));
            clock.advance(1.0 / 30);
        }
    }

    // Runs the executor, moving the clock through the stop's polls and the drain's pauses, until done.
    void driveUntil(const bool& done)
    {
        driveUntilTrue([&] { return done; });
    }
    void driveUntilTrue(const std::function<bool()>& done)
    {
        for (int step = 0; step < 200'000 && !done(); ++step) {
            mainExecutor.runUntilIdle();
            if (done())
                return;
            const auto next = mainExecutor.nextDeadline();
            const double now = clock.continuousNow();
            if (next && *next - now <= 0.1 + 1e-9) {
                clock.advance(std::max(*next - now, 0.0));
                continue;
            }
            // The encoder answers from its own thread.
            mainExecutor.runUntil(done, 0.2);
        }
        ASSERT_TRUE(done());
    }

    struct Finalized {
        bool done = false;
        std::shared_ptr<const Error> error;
    };
    Finalized finalize(std::shared_ptr<CaptureStream> stream, double duration = 1)
    {
        Finalized result;
        recorder->stopAndFinalizeWriter(stream, duration, "Stop", {}, [&](std::shared_ptr<const Error> error) {
            result = { true, std::move(error) };
        });
        driveUntil(result.done);
        return result;
    }

    const nlohmann::json* breadcrumb(const std::string& name) const
    {
        for (const auto& [found, data] : breadcrumbs) {
            if (found == name)
                return &data;
        }
        return nullptr;
    }

    bool hasHandledMessage(const std::string& message, CrashReportLevel level) const
    {
        return std::find(handledMessages.begin(), handledMessages.end(), std::pair(message, level)) != handledMessages.end();
    }
};

}
