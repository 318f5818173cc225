#include "app/render/export/VideoExporter.h"

#include "app/recovery/TemporaryRecordingOwnershipRegistry.h"
#include "app/render/export/ExportProgressRelay.h"
#include "app/render/export/VideoExporterDiagnostics.h"
#include "app/render/export/VideoExporterLog.h"
#include "app/render/export/VideoExporterRun.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/json/EnumRawValues.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

void VideoExporter::exportProject(const Project& project, ExportPreset preset, ExportFormat format, double resolutionScale,
    double videoQualityPercent, double gifQualityPercent, long long gifLoopCount, const Url& outputURL,
    const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease,
    ProgressHandler progressHandler, FallbackRetry onFallbackRetry, Completion completion)
{
    try {
        if (sharedRecoveryProcessLease)
            sharedRecoveryProcessLease->requireReadyForNewOperation();
    } catch (...) {
        return deliverEarlyFailure(std::move(completion), std::current_exception());
    }
    // A previous run that is still active ends silently: it never calls its completion.
    cancelActiveRun();
    ExportOutputPathRegistry::BoundLease bound;
    try {
        bound = ExportOutputPathRegistry::shared().bind(outputURL, outputPathLease);
    } catch (...) {
        return deliverEarlyFailure(std::move(completion), std::current_exception());
    }
    auto token = std::make_shared<ExportRunToken>();
    {
        std::lock_guard guard(m_state->lock);
        m_state->activeRunToken = token;
    }
    const Services& services = m_state->services;
    VideoExporterDiagnostics::addExportBreadcrumb(*services.main, "started",
        nlohmann::json { { "format", rawValue(format) }, { "preset", rawValue(preset) }, { "mediaKind", VideoExporterDiagnostics::mediaKindName(project) },
            { "duration", project.effectiveDuration() }, { "resolutionScale", resolutionScale } });

    auto run = std::make_shared<Run>(Run {
        Request { project, preset, format, resolutionScale, videoQualityPercent, gifQualityPercent, gifLoopCount, outputURL },
        services,
        token,
        {},
        bound.lease,
        progressForwarder(m_state, token, std::move(progressHandler)),
        std::move(onFallbackRetry),
        std::move(completion),
    });
    auto cleanup = std::make_shared<RunCleanup>(std::move(bound), holdSourceRecording(project, services), m_state, token);
    auto worker = std::make_shared<VideoExporter>(services);
    services.pool->submit([run, cleanup, worker] { runJob(run, cleanup, worker); });

    // A cancel() or another exportProject may have come in since the token was registered; the job
    // then sees its token cancelled and ends silently.
    bool superseded = false;
    {
        std::lock_guard guard(m_state->lock);
        if (m_state->activeRunToken == token)
            m_state->exportTask = run->stop;
        else
            superseded = true;
    }
    if (superseded) {
        token->cancel();
        run->stop.request_stop();
    }
}

bool VideoExporter::cancel()
{
    if (!cancelActiveRun())
        return false;
    VideoExporterLog::logger().info("Export cancelled");
    VideoExporterDiagnostics::addExportBreadcrumb(*m_state->services.main, "cancelled", std::nullopt);
    return true;
}

bool VideoExporter::cancelActiveRun()
{
    std::optional<std::stop_source> task;
    {
        std::lock_guard guard(m_state->lock);
        // The only nesting of locks: the exporter's, then the token's.
        if (!m_state->activeRunToken || !m_state->activeRunToken->cancel())
            return false;
        m_state->activeRunToken.reset();
        task = std::exchange(m_state->exportTask, std::nullopt);
    }
    if (task)
        task->request_stop();
    return true;
}

void VideoExporter::clearRunIfActive(State& state, const std::shared_ptr<ExportRunToken>& token)
{
    std::lock_guard guard(state.lock);
    if (state.activeRunToken != token)
        return;
    state.activeRunToken.reset();
    state.exportTask.reset();
}

VideoExporter::ProgressHandler VideoExporter::progressForwarder(std::weak_ptr<State> weakState, std::shared_ptr<ExportRunToken> token,
    ProgressHandler progressHandler)
{
    auto relay = std::make_shared<ExportProgressRelay>();
    return [weakState = std::move(weakState), token = std::move(token), relay, progressHandler = std::move(progressHandler)](double value) {
        // Three locks one after another, never nested; the caller is called under the last, the
        // relay's own, which orders reports from several threads.
        auto state = weakState.lock();
        if (!state)
            return;
        {
            std::lock_guard guard(state->lock);
            if (state->activeRunToken != token)
                return;
        }
        if (token->isCancelled())
            return;
        if (progressHandler)
            relay->relay(value, progressHandler);
    };
}

void VideoExporter::deliverEarlyFailure(Completion completion, std::exception_ptr failure) const
{
    m_state->services.main->post([completion = std::move(completion), failure] {
        if (completion)
            completion(std::nullopt, failure);
    });
}

std::optional<std::filesystem::path> VideoExporter::holdSourceRecording(const Project& project, const Services& services)
{
    const std::filesystem::path source = TemporaryRecordingOwnershipRegistry::canonicalPath(project.sourceVideoURL.path());
    if (source.empty() || !services.isTemporaryRecording(source))
        return std::nullopt;
    TemporaryRecordingOwnershipRegistry::acquire(source);
    return source;
}

}
