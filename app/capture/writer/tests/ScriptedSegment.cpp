#include "app/capture/writer/tests/ScriptedSegment.h"

namespace kestrovane::test {

ScriptedSegment::ScriptedSegment(int width, int height, bool systemAudio, bool microphone, std::shared_ptr<MicrophoneCaptureMonitor> monitor)
{
    auto scripted = std::make_unique<ScriptedMediaWriter>();
    media = scripted.get();
    auto holder = std::make_shared<std::unique_ptr<ScriptedMediaWriter>>(std::move(scripted));
    writer = SampleBufferWriter::create(directory.path() / "segment.mov", std::move(monitor), clock,
        [holder](const std::filesystem::path&) -> std::unique_ptr<MediaWriter> { return std::move(*holder); }, executor);
    writer->setup(width, height, systemAudio, microphone, false);
}

void drive(MainExecutor& executor, ManualClock& clock, const std::function<bool()>& done)
{
    while (true) {
        executor.runUntilIdle();
        if (done())
            return;
        // The drain's pauses are moved through on the clock; anything later (the finishing time-out)
        // is left to come: the media writer answers from its own thread.
        auto next = executor.nextDeadline();
        double now = clock.continuousNow();
        if (next && *next - now <= SampleBufferWriter::drainPollIntervalSeconds + 1e-9) {
            clock.advance(std::max(*next - now, 0.0));
            continue;
        }
        if (!executor.runUntil(done, 120))
            return;
    }
}

void ScriptedSegment::settle()
{
    writer->writerQueue().sync([] { });
    writer->writerQueue().sync([] { });
}

SampleBufferWriter::FinishOutcome ScriptedSegment::finish(double timeout, std::optional<double> captureEnd, std::stop_token cancellation)
{
    std::optional<SampleBufferWriter::FinishOutcome> outcome;
    writer->finishWriting(timeout, captureEnd, std::move(cancellation), [&](SampleBufferWriter::FinishOutcome result) { outcome = std::move(result); });
    drive(executor, clock, [&] { return outcome.has_value(); });
    return outcome.value();
}

}
