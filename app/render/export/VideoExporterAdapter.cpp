#include "app/render/export/VideoExporterAdapter.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

VideoExporterAdapter::VideoExporterAdapter()
    : VideoExporterAdapter(VideoExporter::Services {})
{
}

VideoExporterAdapter::VideoExporterAdapter(VideoExporter::Services services)
    : m_main(services.main ? *services.main : MainExecutor::shared())
    , m_exporter(std::move(services))
{
}

void VideoExporterAdapter::exportProject(const Project& project, ExportPreset preset, ExportFormat format, double resolutionScale,
    double videoQualityPercent, double gifQualityPercent, long long gifLoopCount, const Url& outputURL,
    const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease,
    ProgressHandler progressHandler, FallbackRetry onFallbackRetry, Completion completion)
{
    try {
        if (sharedRecoveryProcessLease)
            sharedRecoveryProcessLease->requireReadyForNewOperation();
    } catch (...) {
        return refuse(std::move(completion), std::current_exception());
    }
    switch (format) {
    case ExportFormat::gif:
        m_exporter.exportGIF(project, { preset, resolutionScale, gifQualityPercent, gifLoopCount }, outputURL, outputPathLease,
            std::move(progressHandler), std::move(completion));
        return;
    case ExportFormat::mp4:
        if (preset != ExportPreset::automatic || resolutionScale != 1)
            return refuse(std::move(completion),
                std::make_exception_ptr(ExportError::underlying("MP4 export is available only at the recording's own size")));
        m_exporter.exportProject(project, videoQualityPercent, outputURL, outputPathLease, std::move(progressHandler),
            [retry = std::move(onFallbackRetry)](const ExportEncodeAttempt&) {
                if (retry)
                    retry();
            },
            std::move(completion));
        return;
    case ExportFormat::png:
    case ExportFormat::jpeg:
        break;
    }
    refuse(std::move(completion), std::make_exception_ptr(ExportError::noVideoTrack()));
}

bool VideoExporterAdapter::cancel()
{
    return m_exporter.cancel();
}

void VideoExporterAdapter::refuse(Completion completion, std::exception_ptr failure)
{
    m_main.post([completion = std::move(completion), failure] { completion(std::nullopt, failure); });
}

}
