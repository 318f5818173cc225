#pragma once

#include "app/render/export/VideoExporter.h"
#include "app/storage/exports/VideoExporting.h"

namespace kestrovane {

class MainExecutor;

// The video exporter as the surfaces drive it: one exporter of its own per adapter, the recovery lease
// checked before a run starts, and refusals delivered on the main executor like any outcome.
class VideoExporterAdapter final : public VideoExporting {
public:
    VideoExporterAdapter();
    explicit VideoExporterAdapter(VideoExporter::Services);

    // An MP4 is written at the recording's own size: a preset other than automatic, or a scale other
    // than 1, is refused rather than ignored. PNG and JPEG are no video formats and fail as a project
    // without a video track.
    void exportProject(const Project&, ExportPreset preset, ExportFormat format, double resolutionScale, double videoQualityPercent,
        double gifQualityPercent, long long gifLoopCount, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease,
        SharedRecoveryProcessLease* sharedRecoveryProcessLease, ProgressHandler progressHandler, FallbackRetry onFallbackRetry,
        Completion completion) override;
    bool cancel() override;

private:
    void refuse(Completion, std::exception_ptr);

    MainExecutor& m_main;
    VideoExporter m_exporter;
};

}
