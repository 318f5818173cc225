#pragma once

#include "app/capture/writer/SampleBufferWriter.h"
#include "app/capture/writer/tests/WriterTestSamples.h"
#include "platform/media/tests/ScriptedMediaWriter.h"
#include "tests/support/TemporaryDirectory.h"

#include <functional>
#include <optional>

namespace kestrovane::test {

// Runs the executor until `done`, moving the clock through the finishing drain's 50 ms pauses.
void drive(MainExecutor&, ManualClock&, const std::function<bool()>& done);

// A writer set up on a scripted media writer, a manual clock at host time 1000 s and an executor the
// test drives.
struct ScriptedSegment {
    explicit ScriptedSegment(int width = 8, int height = 8, bool systemAudio = true, bool microphone = true,
        std::shared_ptr<MicrophoneCaptureMonitor> monitor = nullptr);

    // Waits until the writer queue has run every job scheduled so far, twice, so that drain jobs
    // scheduled by those jobs have run too.
    void settle();
    // Finishes and drives the executor and the clock (in steps of 50 ms) until the answer comes.
    SampleBufferWriter::FinishOutcome finish(double timeout = 120, std::optional<double> captureEnd = std::nullopt, std::stop_token = {});

    TemporaryDirectory directory;
    ManualClock clock;
    MainExecutor executor { clock };
    ScriptedMediaWriter* media = nullptr;
    std::shared_ptr<SampleBufferWriter> writer;
};

}
