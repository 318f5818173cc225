#pragma once

#include "app/model/project/Project.h"
#include "app/storage/exports/ImageExporting.h"
#include "app/storage/exports/VideoExporting.h"

#include <QImage>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrovane::test {

// The video exporter at the edge: it keeps every call and hands the callbacks back to the test;
// cancel() answers what the test says.
class RecordingVideoExporter final : public VideoExporting {
public:
    struct Call {
        Project project;
        ExportPreset preset;
        ExportFormat format;
        double resolutionScale;
        double videoQualityPercent;
        double gifQualityPercent;
        long long gifLoopCount;
        Url outputURL;
        std::optional<ExportOutputPathRegistry::Lease> outputPathLease;
        SharedRecoveryProcessLease* sharedRecoveryProcessLease;
        ProgressHandler progressHandler;
        FallbackRetry onFallbackRetry;
        Completion completion;
    };

    void exportProject(const Project& project, ExportPreset preset, ExportFormat format, double resolutionScale, double videoQualityPercent,
        double gifQualityPercent, long long gifLoopCount, const Url& outputURL, const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease,
        SharedRecoveryProcessLease* sharedRecoveryProcessLease, ProgressHandler progressHandler, FallbackRetry onFallbackRetry,
        Completion completion) override
    {
        calls.push_back({ project, preset, format, resolutionScale, videoQualityPercent, gifQualityPercent, gifLoopCount, outputURL,
            outputPathLease, sharedRecoveryProcessLease, std::move(progressHandler), std::move(onFallbackRetry), std::move(completion) });
    }

    bool cancel() override
    {
        ++cancels;
        return cancels <= acceptedCancels;
    }

    std::vector<Call> calls;
    int cancels = 0;
    int acceptedCancels = 1;
};

// The image exporter at the edge, kept alive by the test so that it can finish a run after the
// editor let it go.
class RecordingImageExporter final : public ImageExporting {
public:
    struct Call {
        Project project;
        QImage sourceImage;
        std::vector<Rect> mosaicRegions;
        double mosaicBlockSize;
        MosaicStyle mosaicStyle;
        ExportPreset preset;
        ExportFormat format;
        double jpegQuality;
        double resolutionScale;
        Url outputURL;
        std::optional<ExportOutputPathRegistry::Lease> outputPathLease;
        SharedRecoveryProcessLease* sharedRecoveryProcessLease;
        ProgressHandler progressHandler;
        Completion completion;
    };

    void exportProject(const Project& project, const QImage& sourceImage, const std::vector<Rect>& mosaicRegions, double mosaicBlockSize,
        MosaicStyle mosaicStyle, ExportPreset preset, ExportFormat format, double jpegQuality, double resolutionScale, const Url& outputURL,
        const std::optional<ExportOutputPathRegistry::Lease>& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease,
        ProgressHandler progressHandler, Completion completion) override
    {
        calls.push_back({ project, sourceImage, mosaicRegions, mosaicBlockSize, mosaicStyle, preset, format, jpegQuality, resolutionScale, outputURL,
            outputPathLease, sharedRecoveryProcessLease, std::move(progressHandler), std::move(completion) });
    }

    bool cancel() override
    {
        ++cancels;
        return cancellable;
    }

    // Delivers the last run's result as the exporter would, on the main thread.
    void succeed(std::optional<ExportRecoveryWarning> warning = std::nullopt)
    {
        calls.back().completion(ExportedFile { calls.back().outputURL.path(), std::move(warning) }, nullptr);
    }
    void fail(ExportError error) { calls.back().completion(std::nullopt, std::make_exception_ptr(std::move(error))); }

    std::vector<Call> calls;
    int cancels = 0;
    bool cancellable = true;
};

// Counts the exporters an editor asked for; each is also kept for the test.
// The calls' callbacks hold the editor, as a run in flight does; dropping them when the test ends lets
// an editor whose run never finished go.
template<typename Exporter>
struct ExporterFactory {
    std::vector<std::shared_ptr<Exporter>> made;

    ExporterFactory() = default;
    ExporterFactory(const ExporterFactory&) = delete;
    ExporterFactory& operator=(const ExporterFactory&) = delete;
    ~ExporterFactory()
    {
        for (auto& exporter : made)
            exporter->calls.clear();
    }

    auto make()
    {
        return [this] {
            made.push_back(std::make_shared<Exporter>());
            return made.back();
        };
    }
    Exporter& last() { return *made.back(); }
};

}
