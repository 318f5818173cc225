#include "app/render/export/VideoExporter.h"

#include "app/render/export/VideoExporterRun.h"
#include "app/render/export/core/VideoExporterLog.h"
#include "app/render/export/core/WriterPipelineError.h"
#include "platform/error/CancellationError.h"
#include "platform/log/Signposter.h"

#include <algorithm>

namespace kestrovane {

bool VideoExporter::isRetryable(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const WriterPipelineError&) {
        return true;
    } catch (...) {
    }
    using Kind = ExportError::Kind;
    static constexpr Kind retryable[] = { Kind::underlying, Kind::imageNotLoaded, Kind::exportSessionCreationFailed, Kind::readerOutputUnavailable,
        Kind::writerInputUnavailable, Kind::writerBackpressure, Kind::unknown };
    Kind kind = ExportFailurePolicy::normalize(failure).kind();
    return std::find(std::begin(retryable), std::end(retryable), kind) != std::end(retryable);
}

VideoExporter::FallbackDecision VideoExporter::fallbackDecision(const std::exception_ptr& failure, bool isLastAttempt, ExportRunToken::State state)
{
    try {
        std::rethrow_exception(failure);
    } catch (const CancellationError&) {
        return FallbackDecision::failCancelled;
    } catch (const ExportError& error) {
        if (error.kind() == ExportError::Kind::cancelled)
            return FallbackDecision::failCancelled;
    } catch (...) {
    }
    // A run whose output commit has begun is never encoded again.
    if (isLastAttempt || state == ExportRunToken::State::cancelled || state == ExportRunToken::State::committing)
        return FallbackDecision::failNormalized;
    return isRetryable(failure) ? FallbackDecision::retry : FallbackDecision::failNormalized;
}

ExportedFile VideoExporter::performExport(const Request& request, const ExportOutputPathRegistry::Lease& lease,
    const std::shared_ptr<ExportRunToken>& token, std::stop_token stop, const ProgressHandler& progressHandler, const FallbackRetry& onFallbackRetry)
{
    auto interval = PerformanceSignposts::signposter().beginInterval("VideoExport");
    const std::vector<ExportEncodeAttempt> attempts
        = m_state->services.encodeAttempts.value_or(ExportFailurePolicy::encodeAttemptCandidatesFor(request.videoQualityPercent));
    if (attempts.empty())
        throw ExportError::unknown();
    for (std::size_t index = 0;; ++index) {
        const ExportEncodeAttempt& attempt = attempts[index];
        std::exception_ptr failure;
        try {
            return performExportOnce(request, lease, attempt, token, stop, progressHandler);
        } catch (...) {
            failure = std::current_exception();
        }
        const bool isLast = index + 1 == attempts.size();
        switch (fallbackDecision(failure, isLast, token->state())) {
        case FallbackDecision::failCancelled:
            throw ExportError::cancelled();
        case FallbackDecision::failNormalized:
            throw ExportFailurePolicy::normalize(failure);
        case FallbackDecision::retry:
            break;
        }
        const ExportEncodeAttempt& next = attempts[index + 1];
        VideoExporterLog::logger().error(std::string("Export with codec ") + codecName(attempt.codec) + " rateControl "
            + rateControlName(attempt.rateControl) + " failed, retrying with " + codecName(next.codec) + " " + rateControlName(next.rateControl));
        if (onFallbackRetry)
            onFallbackRetry();
    }
}

}
