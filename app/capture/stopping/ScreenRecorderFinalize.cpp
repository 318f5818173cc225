#include "app/capture/ScreenRecorder.h"
#include "app/capture/session/DiagnosticDataJson.h"
#include "app/capture/session/stopping/RecordingFinalizeLimits.h"
#include "app/capture/session/stopping/RecordingStreamStopper.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/FailureDiagnostics.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>


namespace kestrovane {

namespace {

std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}

void ScreenRecorder::stopCaptureWithTimeout(const std::shared_ptr<CaptureStream>& stream, double softTimeoutSeconds, double hardTimeoutSeconds,
    const std::string& context, std::stop_token cancellation, RecordingStreamStopper::Continuation continuation)
{
    auto request = [stream](RecordingStreamStopper::StreamCompletion done) {
        stream->stopCapture([done = std::move(done)](std::exception_ptr stopError) {
            done(stopError ? std::optional(ScreenCaptureErrorSnapshot::fromStreamStopError(stopError)) : std::nullopt);
        });
    };
    RecordingStreamStopper(m_mainExecutor).stop(std::move(request), softTimeoutSeconds, hardTimeoutSeconds, context, std::move(cancellation),
        std::move(continuation));
}

void ScreenRecorder::stopAndFinalizeWriter(const std::shared_ptr<CaptureStream>& activeStream, double recordingDuration, const std::string& context,
    std::stop_token cancellation, FinalizeCompletion completion)
{
    assertOnMainThread();
    auto writer = m_recordingOutputSession->sampleBufferWriter;
    const double captureEnd = m_mainExecutor.clock().hostNow();
    const double finishTimeout = RecordingFinalizeLimits::finishWritingTimeoutSeconds(recordingDuration);
    if (!activeStream) {
        finishSegmentWriter(writer, finishTimeout, captureEnd, context, nullptr, std::move(completion));
        return;
    }
    stopCaptureWithTimeout(activeStream, RecordingFinalizeLimits::streamStopSoftTimeoutSeconds, RecordingFinalizeLimits::streamStopHardTimeoutSeconds(recordingDuration), context,
        std::move(cancellation),
        [weakRecorder = weak_from_this(), activeStream, writer, finishTimeout, captureEnd, context, completion = std::move(completion)](
            RecordingStreamStopper::Result result) mutable {
            auto recorder = weakRecorder.lock();
            if (!recorder) {
                // No writer is left open with its file, even when nobody waits for the segment any more.
                if (writer)
                    writer->cancelWriting();
                return;
            }
            std::exception_ptr stopError;
            if (auto* error = std::get_if<std::exception_ptr>(&result))
                stopError = *error;
            else if (std::get<RecordingStreamStopper::Outcome>(result) == RecordingStreamStopper::Outcome::hardTimedOut)
                recorder->giveUpStreamStop(activeStream, writer, context);
            recorder->finishSegmentWriter(writer, finishTimeout, captureEnd, context, stopError, std::move(completion));
        });
}

void ScreenRecorder::giveUpStreamStop(const std::shared_ptr<CaptureStream>& stream, const std::shared_ptr<SampleBufferWriter>& writer,
    const std::string& context)
{
    if (writer)
        writer->markStopCaptureTimedOut();
    if (m_recordingOutputSession->stream == stream)
        m_recordingOutputSession->stream.reset();
    auto data = writer ? diagnosticDataJson(writer->forensicDiagnosticData()) : nlohmann::json::object();
    data["context"] = context;
    addBreadcrumb("recording.finalize", "stopCapture hard timeout", data);
    captureMessage("Recording stopCapture hard timeout", CrashReportLevel::warning);
}

void ScreenRecorder::finishSegmentWriter(const std::shared_ptr<SampleBufferWriter>& writer, double finishTimeout, double captureEnd,
    const std::string& context, std::exception_ptr streamStopError, FinalizeCompletion completion)
{
    if (!writer) {
        m_mainExecutor.post([completion = std::move(completion)] { completion(nullptr); });
        return;
    }
    // Also after a stop the stream did not confirm: the segment is intact up to the capture end, and a
    // writer is never left with its file and encoder open.
    writer->notifyCaptureEnded();
    writer->finishWriting(finishTimeout, captureEnd, {},
        [weakRecorder = weak_from_this(), writer, context, streamStopError, completion = std::move(completion)](SampleBufferWriter::FinishOutcome outcome) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            if (auto* failure = std::get_if<std::shared_ptr<const Error>>(&outcome)) {
                recorder->reportFinalizeFailure(*writer, *failure, context);
                completion(*failure);
                return;
            }
            const auto& result = std::get<SampleBufferWriterFinishResult>(outcome);
            if (const auto* partial = std::get_if<SampleBufferWriterFinishResult::CompletedWithPartialFailure>(&result.value))
                recorder->reportPartialFinish(*writer, partial->error, context);
            if (streamStopError)
                recorder->reportStreamStopErrorAfterFinish(streamStopError, context);
            completion(nullptr);
        });
}

void ScreenRecorder::reportPartialFinish(const SampleBufferWriter& writer, const std::shared_ptr<const Error>& error, const std::string& context)
{
    const auto diagnostics = error ? FailureDiagnostics::data(*error) : DiagnosticData {};
    log().error(" %s finishWriting PARTIAL: domain=%{public}s code=%{public}ld description=%{private}s",
        { publicField("context", context), publicField("domain", diagnosticText(diagnostics, "domain")),
            publicField("code", diagnosticText(diagnostics, "code")), privateField("description", error ? error->message() : std::string()) });
    recordPartialFinish(writer, error, context);
}

void ScreenRecorder::recordPartialFinish(const SampleBufferWriter& writer, const std::shared_ptr<const Error>& error, const std::string& context)
{
    m_recordingOutputSession->didRecordPartialFailure = true;
    addBreadcrumb("recording.finalize", "partial failure detail", diagnosticDataJson(writer.failureBreadcrumbData(error.get(), context)));
    captureMessage("SampleBufferWriter partial failure", CrashReportLevel::warning);
}

void ScreenRecorder::reportFinalizeFailure(const SampleBufferWriter& writer, const std::shared_ptr<const Error>& error, const std::string& context,
    std::string_view handledMessage)
{
    addBreadcrumb("recording.finalize", "failed detail", diagnosticDataJson(writer.failureBreadcrumbData(error.get(), context)));
    captureMessage(handledMessage, CrashReportLevel::error);
}

void ScreenRecorder::reportStreamStopErrorAfterFinish(const std::exception_ptr& streamStopError, const std::string& context)
{
    // The movie is whole, but the recording did not end as asked: the completion says so.
    m_recordingOutputSession->didRecordPartialFailure = true;
    const auto snapshot = ScreenCaptureErrorSnapshot::fromStreamStopError(streamStopError);
    log().error("%s stopCapture failed, segment finished anyway: domain=%{public}s code=%{public}ld description=%{private}s",
        { publicField("context", context), publicField("domain", snapshot.domain), publicField("code", snapshot.code),
            privateField("description", snapshot.localizedDescription) });
    addBreadcrumb("recording.finalize", "stopCapture failed",
        { { "context", context }, { "domain", snapshot.domain }, { "code", snapshot.code } });
    captureMessage("Recording stopCapture failed", CrashReportLevel::warning);
}

void ScreenRecorder::appendCursorVideoSegmentTiming(const std::shared_ptr<SampleBufferWriter>& writer, const std::string& context)
{
    assertOnMainThread();
    if (!writer)
        return;
    const auto timing = writer->completedCursorVideoSegmentTiming();
    if (!timing) {
        log().error("%s missing cursor/video segment timing", { publicField("context", context) });
        return;
    }
    m_recordingOutputSession->segmentTimings.push_back({ Url::fileUrl(writer->outputURL().string()), *timing });
    const auto metrics = writer->metricsSnapshot();
    log().info("%s cursor/video segment timing: first=%.*f last=%.*f duration=%.*fs frames=%ld expected≈%ld synthetic=%ld dropped=%ld "
               "skipped=%ld displayPTSDriftMax=%.*fms",
        { publicField("context", context), publicField("first", fixed(timing->firstHostTimeSeconds, 6)),
            publicField("last", fixed(timing->lastHostTimeSeconds, 6)), publicField("duration", fixed(timing->durationSeconds, 3)),
            publicField("frames", static_cast<std::int64_t>(timing->frameTimings.size())),
            publicField("expected", RecordingFinalizeLimits::expectedFrameCount(timing->durationSeconds)), publicField("synthetic", metrics.syntheticFrames),
            publicField("dropped", metrics.droppedFrames), publicField("skipped", metrics.captureSkippedFrames),
            publicField("displayPTSDriftMax", fixed(metrics.maxDisplayTimePTSDriftMS, 2)) });
}

}
