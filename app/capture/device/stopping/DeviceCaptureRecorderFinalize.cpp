#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/session/DiagnosticDataJson.h"
#include "app/capture/session/stopping/RecordingFinalizeLimits.h"
#include "app/capture/writer/SampleBufferWriter.h"
#include "platform/log/Breadcrumb.h"
#include "platform/log/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kestrovane {

// The finish of the running segment, shared by the stop and the pause.

namespace {

// The finished file's video, else the span of the frames appended, else nothing.
double finishedSegmentDuration(const SampleBufferWriter::Metrics& metrics)
{
    if (metrics.completedVideoDurationSeconds)
        return *metrics.completedVideoDurationSeconds;
    if (metrics.firstPTS.isNumeric() && metrics.lastAppendedPTS.isNumeric())
        return std::max(0.0, (metrics.lastAppendedPTS - metrics.firstPTS).seconds());
    return 0;
}

}

void DeviceCaptureRecorder::finalizeCurrentWriter(const std::string& context, StepCompletion completion)
{
    assertOnMainThread();
    if (!m_writer)
        return completion(nullptr);
    auto writer = m_writer;
    // Queued samples are still written; no new one is taken.
    writer->notifyCaptureEnded();
    const double timeoutSeconds = RecordingFinalizeLimits::finishWritingTimeoutSeconds(m_accumulatedWallClock);
    m_segmentOperations.finish(writer, timeoutSeconds,
        [weakRecorder = weak_from_this(), writer, context, completion = std::move(completion)](SampleBufferWriter::FinishOutcome outcome) {
            auto recorder = weakRecorder.lock();
            if (!recorder)
                return;
            const auto key = standardizedPath(writer->outputURL()).string();
            const auto breadcrumbContext = "device" + context;
            if (const auto* failure = std::get_if<std::shared_ptr<const Error>>(&outcome)) {
                // The segment's place on the recorded timeline is its wall-clock length.
                recorder->m_recordedSegmentDurations[key] = std::max(0.0, recorder->m_accumulatedWallClock - recorder->m_segmentStartRecordedSeconds);
                addBreadcrumb("recording.finalize", "failed detail", diagnosticDataJson(writer->failureBreadcrumbData(failure->get(), breadcrumbContext)));
                return completion(std::make_exception_ptr(*failure ? Error(**failure) : Error("SampleBufferWriter", "The segment could not be finished")));
            }
            const double duration = finishedSegmentDuration(writer->metricsSnapshot());
            if (std::isfinite(duration) && duration >= 0) {
                recorder->m_recordedSegmentDurations[key] = duration;
                recorder->m_recordedMediaSeconds += duration;
            }
            const auto& result = std::get<SampleBufferWriterFinishResult>(outcome);
            if (const auto* partial = std::get_if<SampleBufferWriterFinishResult::CompletedWithPartialFailure>(&result.value)) {
                recorder->m_didRecordPartialFailure = true;
                log().error("%s: device segment finalized with partial failure: %{private}s",
                    { publicField("context", context), privateField("error", partial->error ? partial->error->message() : std::string()) });
                addBreadcrumb("recording.finalize", "partial failure detail",
                    diagnosticDataJson(writer->failureBreadcrumbData(partial->error.get(), breadcrumbContext)));
                captureMessage("SampleBufferWriter partial failure", CrashReportLevel::warning);
            }
            completion(nullptr);
        });
}

}
