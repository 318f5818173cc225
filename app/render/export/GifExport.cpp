#include "app/render/export/GifExport.h"

#include "app/model/export/ExportEncoding.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/Project.h"
#include "app/model/project/VideoExportGeometry.h"
#include "app/model/tracks/CaptionRenderTrack.h"
#include "app/render/CaptionRenderer.h"
#include "app/render/ExportFrameCompositor.h"
#include "app/render/export/ExportCompositionBuilder.h"
#include "app/render/export/ExportProgressCoordinator.h"
#include "app/render/export/VideoExporter.h"
#include "app/render/export/ExportRunToken.h"
#include "app/render/export/GifExportBudget.h"
#include "app/render/export/GifFrameEncoding.h"
#include "app/render/export/GifFrameSchedule.h"
#include "app/render/export/VideoExporterLog.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/exec/Clock.h"
#include "platform/fs/FileSystem.h"
#include "platform/image/GifFileDestination.h"
#include "platform/media/CompositionFrameGenerator.h"
#include "platform/media/MediaFileTracks.h"
#include "platform/media/OutputVideoProbe.h"
#include "platform/text/FixedPointText.h"

#include <cmath>

namespace kestrovane {

namespace {

struct GifSizing {
    Size rawSourceSize;
    double scale = 1;
    Size renderSize;
    std::optional<VideoExportGeometry::AutoPaddingLayout> paddingLayout;
};

GifSizing sizeOutput(const Project& project, Size rawSourceSize, ExportPreset preset, double resolutionScale)
{
    const auto& look = project.look;
    std::optional<Rect> crop;
    if (auto sanitized = Project::sanitizedVideoCropRect(project.videoCropRect))
        crop = Rect { sanitized->x, sanitized->y, sanitized->width, sanitized->height };
    const Size cropped = VideoExportGeometry::sourcePixelSize(rawSourceSize, crop);
    GifSizing sizing { rawSourceSize };
    sizing.scale = VideoExportGeometry::clampedVideoExportResolutionScale(cropped, preset, resolutionScale, look.canvasScale, look.deviceFrameStyle,
        look.deviceFrameOrientation);
    const Size scaled { cropped.width * sizing.scale, cropped.height * sizing.scale };
    // Around a device frame the padding is laid out around the frame, at its natural canvas scale.
    Size paddingBase = scaled;
    double canvasScale = look.canvasScale;
    if (look.deviceFrameStyle != DeviceFrameStyle::none) {
        if (auto frame = nativeFrameSize(look.deviceFrameStyle, scaled, look.deviceFrameOrientation)) {
            paddingBase = *frame;
            canvasScale = 1;
        }
    }
    if (preset == ExportPreset::automatic) {
        sizing.paddingLayout = VideoExportGeometry::calculateAutoPaddingLayout(paddingBase, canvasScale, true);
        sizing.renderSize = sizing.paddingLayout->outputSize;
    } else {
        sizing.renderSize = VideoExportGeometry::calculateRenderSize(scaled, preset);
    }
    if (resolutionScale > sizing.scale) {
        VideoExporterLog::logger().info("Clamped GIF export scale from " + fixedPointText(resolutionScale, 6) + " to " + fixedPointText(sizing.scale, 6)
            + " to fit max encode dimension " + std::to_string(static_cast<long>(VideoExportGeometry::maximumEncodeDimension)));
    }
    return sizing;
}

double millisecondsBetween(double from, double to)
{
    return (to - from) * 1000;
}

void validateBeforeCommit(const Project& project, const Url& outputURL, const ExportOutputPathRegistry::Lease& lease)
{
    ExportOutputPathRegistry::shared().validateOutputURL(outputURL, VideoExporter::protectedInputURLs(project), {});
    const bool valid = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.validates(lease, outputURL); });
    if (!valid)
        throw ExportError::invalidOutputDestination();
}

}

ExportedFile GifExport::performGIFExport(const Project& project, ExportPreset preset, double resolutionScale, double gifQualityPercent,
    long long gifLoopCount, const Url& outputURL, const ExportOutputPathRegistry::Lease& lease, ExportRunToken& runToken,
    const std::function<void(double)>& progressHandler, const Clock& clock)
{
    const double start = clock.continuousNow();
    if (runToken.isCancelled())
        throw ExportError::cancelled();

    const double assetLoadStart = clock.continuousNow();
    const std::string sourcePath = project.sourceVideoURL.path();
    const auto tracks = MediaFileTracks::load(sourcePath);
    const auto videos = tracks.tracksOfKind(SourceMediaTrack::Kind::video);
    const auto format = probeFirstVideoTrackFormat(sourcePath);
    if (videos.empty() || !format || format->width < 1 || format->height < 1)
        throw ExportError::noVideoTrack();
    const double assetLoadEnd = clock.continuousNow();

    const double setupStart = assetLoadEnd;
    const Size rawSourceSize { static_cast<double>(format->width), static_cast<double>(format->height) };
    const GifSizing sizing = sizeOutput(project, rawSourceSize, preset, resolutionScale);
    auto resources = ExportFrameCompositor::makeFrameRenderResources(project, rawSourceSize,
        { rawSourceSize.width * sizing.scale, rawSourceSize.height * sizing.scale }, sizing.renderSize, sizing.paddingLayout,
        BlurBackgroundExportMode::followReduced, 0);
    CaptionRenderTrack::make(project).validateRendering(sizing.renderSize,
        project.keystrokeOverlayEnabled ? std::optional(project.keystrokeOverlayScale) : std::nullopt, CaptionRenderer::layoutCheck());
    const double setupEnd = clock.continuousNow();

    const double compositionStart = setupEnd;
    const auto built = ExportCompositionBuilder::buildVideoComposition(videos[0], project.clips, project.speedMultiplier, tracks.duration);
    const CompositionTrack& track = built.composition.tracks.at(built.videoTrack);
    const double compositionEnd = clock.continuousNow();

    const double frameRate = ExportEncoding::gifFrameRate(gifQualityPercent);
    const double interval = GifFrameSchedule::frameInterval(frameRate);
    const std::int64_t frameCount = ExportEncoding::gifEstimatedFrameCount(track.end().seconds(), gifQualityPercent);
    GifExportBudget::check(frameCount, sizing.renderSize.width * sizing.renderSize.height);

    auto defaults = RecordingStorageNamespace::currentRecoveryUserDefaults();
    const auto temporaryURL = DurableOutputFile::temporaryReplacementURL(outputURL.path(), FileSystem::real(), *defaults, &SharedRecoveryProcessLease::shared());
    try {
        auto destination = GifFileDestination::create(temporaryURL, static_cast<int>(sizing.renderSize.width), static_cast<int>(sizing.renderSize.height));
        if (!destination)
            throw ExportError::exportSessionCreationFailed();
        destination->setLoopCount(gifLoopCount);

        ExportProgressCoordinator progress("gif", progressHandler, clock);
        const ExportCancellationCoordinator cancellation { [&runToken] { return runToken.isCancelled(); } };
        std::vector<MediaTime> frameTimes;
        for (std::int64_t index = 0; index < frameCount; ++index)
            frameTimes.push_back(MediaTime::makeWithSeconds(static_cast<double>(index) * interval, 600));
        const MediaTime tolerance = MediaTime::makeWithSeconds(0.5 * interval, 600);
        const GifFrameInputs inputs { project.clips, rawSourceSize, QTransform(), sizing.renderSize, resources };

        const double paletteStart = clock.continuousNow();
        const auto palette = GifFrameEncoding::buildSharedGIFPalette(track, frameTimes, tolerance, inputs, cancellation, progress);
        const double paletteEnd = clock.continuousNow();
        const std::int64_t paletteColors = palette ? static_cast<std::int64_t>(palette->colorCount()) : 0;
        VideoExporterLog::logger().debug("GIF export palette prepared colors=" + std::to_string(paletteColors) + " in "
            + fixedPointText(millisecondsBetween(paletteStart, paletteEnd), 2) + "ms");
        if (palette)
            destination->setColorTable({ palette->red, palette->green, palette->blue, palette->lookup });

        auto generator = CompositionFrameGenerator::open(track, frameTimes, tolerance);
        const auto totals = GifFrameEncoding::encodeGIFFrames(*generator, frameCount, frameRate, *destination, palette, inputs, cancellation, progress, clock);
        generator.reset();

        const double finalizeStart = clock.continuousNow();
        if (!destination->finalize())
            throw ExportError::unknown();
        const double finalizeEnd = clock.continuousNow();

        runToken.beginCommit();
        const double commitStart = clock.continuousNow();
        ExportedFile exported = DurableOutputFile::commitTemporaryRegularFile(temporaryURL, outputURL.path(), FileSystem::real(), *defaults,
            DurableTemporaryJournal::shared(), [&] { validateBeforeCommit(project, outputURL, lease); }, &SharedRecoveryProcessLease::shared());
        const double commitEnd = clock.continuousNow();
        progress.report(1);

        const auto ms = [](double value) { return fixedPointText(value, 2) + "ms"; };
        // The output path is private: it never leaves the process, so the line names it redacted.
        VideoExporterLog::logger().info("GIF export completed: output=<private> frames=" + std::to_string(totals.framesAppended)
                + " total=" + ms(millisecondsBetween(start, clock.continuousNow())) + " assetLoad=" + ms(millisecondsBetween(assetLoadStart, assetLoadEnd))
                + " renderSetup=" + ms(millisecondsBetween(setupStart, setupEnd)) + " composition=" + ms(millisecondsBetween(compositionStart, compositionEnd))
                + " frameGeneration=" + ms(totals.frameGeneration) + " frameRender=" + ms(totals.frameRender)
                + " paletteBuild=" + ms(millisecondsBetween(paletteStart, paletteEnd)) + " paletteColors=" + std::to_string(paletteColors)
                + " paletteMap=" + ms(totals.paletteMapping) + " destinationAppend=" + ms(totals.destinationAppend)
                + " finalize=" + ms(millisecondsBetween(finalizeStart, finalizeEnd)) + " commit=" + ms(millisecondsBetween(commitStart, commitEnd))
            + " slowestFrame=" + ms(totals.slowestFrame));
        return exported;
    } catch (...) {
        DurableOutputFile::removeTemporaryFile(temporaryURL, FileSystem::real(), *defaults, std::nullopt);
        throw;
    }
}

}
