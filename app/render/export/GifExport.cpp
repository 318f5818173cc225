#include "app/render/export/GifExport.h"

#include "app/model/export/ExportEncoding.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/Project.h"
#include "app/model/project/VideoExportGeometry.h"
#include "app/model/tracks/CaptionRenderTrack.h"
#include "app/render/captions/CaptionRenderer.h"
#include "app/render/ExportFrameCompositor.h"
#include "app/render/export/core/ExportCommitValidation.h"
#include "app/render/export/core/ExportCompositionBuilder.h"
#include "app/render/export/core/ExportProgressCoordinator.h"
#include "app/render/export/core/ExportRunToken.h"
#include "app/render/export/gif/GifExportBudget.h"
#include "app/render/export/gif/GifFrameEncoding.h"
#include "app/render/export/gif/GifFrameSchedule.h"
#include "app/render/export/core/UprightSource.h"
#include "app/render/export/VideoExporter.h"
#include "app/render/export/core/VideoExporterLog.h"
#include "app/storage/durable/DurableOutputFile.h"
#include "app/storage/durable/DurableTemporaryJournal.h"
#include "app/storage/durable/RecordingStorageNamespace.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/image/GifFileDestination.h"
#include "platform/media/readers/CompositionFrameGenerator.h"
#include "platform/log/Log.h"
#include "platform/media/readers/VideoSourceAsset.h"
#include "platform/text/FixedPointText.h"

#include <cmath>
#include <numeric>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kestrovane {

namespace {

// Whether the track's codec only ever codes losslessly (QuickTime Animation, PNG, FFV1), so that no
// change between its pictures is a coder's noise. A codec that can code either way (H.264) counts as
// lossy, as do a file or a stream that cannot be read here.
bool codedLosslessly(const SourceMediaTrack& track)
{
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, track.path.c_str(), nullptr, nullptr) < 0)
        return false;
    bool lossless = false;
    if (track.streamIndex >= 0 && static_cast<unsigned>(track.streamIndex) < format->nb_streams) {
        const AVCodecDescriptor* codec = avcodec_descriptor_get(format->streams[track.streamIndex]->codecpar->codec_id);
        lossless = codec && (codec->props & AV_CODEC_PROP_LOSSLESS) && !(codec->props & AV_CODEC_PROP_LOSSY);
    }
    avformat_close_input(&format);
    return lossless;
}

struct GifSizing {
    Size rawSourceSize;
    double scale = 1;
    Size renderSize;
    std::optional<VideoExportGeometry::AutoPaddingLayout> paddingLayout;
};

GifSizing sizeOutput(const Project& project, Size rawSourceSize, ExportPreset preset, double resolutionScale)
{
    const auto& look = project.look;
    const Size cropped = VideoExportGeometry::sourcePixelSize(rawSourceSize, project);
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

// One export from set-up to commit. The set-up runs as one pool job, each pass as a series of jobs;
// the run keeps itself alive through the jobs that continue it, and holds everything they refer to.
class GifExportRun : public std::enable_shared_from_this<GifExportRun> {
public:
    struct Request {
        Project project;
        ExportPreset preset;
        double resolutionScale;
        double gifQualityPercent;
        long long gifLoopCount;
        Url outputURL;
        ExportOutputPathRegistry::Lease lease;
        std::shared_ptr<ExportRunToken> runToken;
        std::function<void(double)> progressHandler;
    };

    GifExportRun(Request request, GifExport::Completion completion, WorkerPool& pool, const Clock& clock, FileSystem& fileSystem,
        std::function<std::vector<std::int64_t>(std::int64_t)> encodedFrames)
        : m_request(std::move(request))
        , m_completion(std::move(completion))
        , m_pool(pool)
        , m_clock(clock)
        , m_fileSystem(fileSystem)
        , m_encodedFrames(std::move(encodedFrames))
        , m_cancellation { [token = m_request.runToken] { return token->isCancelled(); } }
    {
    }

    void start()
    {
        m_pool.submit([self = shared_from_this()] {
            try {
                self->setUp();
                self->buildPalette();
            } catch (...) {
                self->fail(std::current_exception());
            }
        });
    }

private:
    // Everything before the first frame is read: source, sizing, render resources, captions, the
    // composition, the budget, then the temporary file and its destination.
    void setUp()
    {
        const Project& project = m_request.project;
        m_marks.start = m_clock.continuousNow();
        if (m_request.runToken->isCancelled())
            throw ExportError::cancelled();

        m_marks.assetLoadStart = m_clock.continuousNow();
        const std::string sourcePath = project.sourceVideoURL.path();
        const VideoSourceAsset asset = VideoSourceAsset::load(sourcePath);
        if (asset.videoTracks.empty() || asset.naturalWidth < 1 || asset.naturalHeight < 1)
            throw ExportError::noVideoTrack();
        m_marks.assetLoadEnd = m_clock.continuousNow();

        m_marks.setupStart = m_marks.assetLoadEnd;
        // The pictures are decoded as stored and turned upright frame by frame; the output is sized
        // for the upright picture.
        const Size naturalSize { static_cast<double>(asset.naturalWidth), static_cast<double>(asset.naturalHeight) };
        const Size rawSourceSize = uprightSize(naturalSize, asset.clockwiseQuarterTurns);
        const GifSizing sizing = sizeOutput(project, rawSourceSize, m_request.preset, m_request.resolutionScale);
        auto resources = ExportFrameCompositor::makeFrameRenderResources(project, rawSourceSize,
            { rawSourceSize.width * sizing.scale, rawSourceSize.height * sizing.scale }, sizing.renderSize, sizing.paddingLayout,
            BlurBackgroundExportMode::followReduced, 0);
        CaptionRenderTrack::make(project).validateRendering(sizing.renderSize,
            project.keystrokeOverlayEnabled ? std::optional(project.keystrokeOverlayScale) : std::nullopt, CaptionRenderer::layoutCheck());
        m_marks.setupEnd = m_clock.continuousNow();

        m_marks.compositionStart = m_marks.setupEnd;
        const auto built = ExportCompositionBuilder::buildVideoComposition(asset.videoTracks.front(), project.clips, project.speedMultiplier, asset.duration);
        m_track = built.composition.tracks.at(built.videoTrack);
        m_marks.compositionEnd = m_clock.continuousNow();

        m_frameRate = ExportEncoding::gifFrameRate(m_request.gifQualityPercent);
        m_frameCount = ExportEncoding::gifEstimatedFrameCount(m_track.end().seconds(), m_request.gifQualityPercent);
        GifExportBudget::check(m_frameCount, sizing.renderSize.width * sizing.renderSize.height);

        m_defaults = RecordingStorageNamespace::currentRecoveryUserDefaults();
        m_temporaryURL = DurableOutputFile::temporaryReplacementURL(m_request.outputURL.path(), m_fileSystem, *m_defaults,
            &SharedRecoveryProcessLease::shared());
        m_destination = GifFileDestination::create(*m_temporaryURL, static_cast<int>(sizing.renderSize.width), static_cast<int>(sizing.renderSize.height));
        if (!m_destination)
            throw ExportError::exportSessionCreationFailed();
        m_destination->setLoopCount(m_request.gifLoopCount);

        m_progress.emplace("gif", m_request.progressHandler, m_clock);
        m_frameTimes = GifFrameSchedule::frameTimes(m_frameCount, m_frameRate);
        const QSize upright(static_cast<int>(rawSourceSize.width), static_cast<int>(rawSourceSize.height));
        const auto placedSize = ExportFrameCompositor::placedSourceSize(*resources, upright);
        m_inputs = { project.clips, naturalSize, uprightOrientation(asset.clockwiseQuarterTurns), sizing.renderSize, std::move(resources), placedSize,
            codedLosslessly(asset.videoTracks.front()) };
    }

    void buildPalette()
    {
        m_marks.paletteStart = m_clock.continuousNow();
        // The samples are the frames' own pictures, as the encoding pass takes them.
        GifFrameEncoding::buildSharedGIFPalette(m_pool, m_track, m_frameTimes, GifFrameEncoding::storedTimeRounding(), m_inputs, m_cancellation, *m_progress, {},
            [self = shared_from_this()](std::optional<GifPalette> palette, std::exception_ptr failure) {
                if (failure)
                    return self->fail(failure);
                self->m_palette = std::move(palette);
                try {
                    self->encodeFrames();
                } catch (...) {
                    self->fail(std::current_exception());
                }
            });
    }

    void encodeFrames()
    {
        m_marks.paletteEnd = m_clock.continuousNow();
        const std::int64_t paletteColors = m_palette ? static_cast<std::int64_t>(m_palette->colorCount()) : 0;
        VideoExporterLog::logger().debug("GIF export palette prepared colors=" + std::to_string(paletteColors) + " in "
            + fixedPointText(millisecondsBetween(m_marks.paletteStart, m_marks.paletteEnd), 2) + "ms");
        if (m_palette) {
            m_destination->setColorTable({ m_palette->red, m_palette->green, m_palette->blue, m_palette->lookup });
            m_destination->setStoresOnlyChanges(true);
        }
        // The schedule's frames that are encoded: all of them, or those the services pick, each at its
        // own time of the schedule.
        std::vector<std::int64_t> encoded;
        if (m_encodedFrames) {
            for (const std::int64_t index : m_encodedFrames(m_frameCount)) {
                if (index >= 0 && index < m_frameCount && (encoded.empty() || index > encoded.back()))
                    encoded.push_back(index);
            }
        } else {
            encoded.resize(static_cast<std::size_t>(m_frameCount));
            std::iota(encoded.begin(), encoded.end(), std::int64_t { 0 });
        }
        std::vector<MediaTime> encodedTimes;
        encodedTimes.reserve(encoded.size());
        for (const std::int64_t index : encoded)
            encodedTimes.push_back(m_frameTimes[static_cast<std::size_t>(index)]);
        m_generator = GifFrameEncoding::openFrameGenerator(m_track, std::move(encodedTimes));
        GifFrameEncoding::encodeGIFFrames(m_pool, *m_generator, std::move(encoded), m_frameRate, *m_destination, m_palette, m_inputs, m_cancellation,
            *m_progress, m_clock, [self = shared_from_this()](GifEncodingTotals totals, std::exception_ptr failure) {
                if (failure)
                    return self->fail(failure);
                std::optional<ExportedFile> exported;
                try {
                    exported = self->commit(totals);
                } catch (...) {
                    return self->fail(std::current_exception());
                }
                self->end(std::move(exported), nullptr);
            });
    }

    // Finalizes the file, takes the run into its commit, moves the file to its destination and logs
    // where the time went.
    ExportedFile commit(const GifEncodingTotals& totals)
    {
        m_generator.reset();
        const double finalizeStart = m_clock.continuousNow();
        if (!m_destination->finalize())
            throw ExportError::unknown();
        m_destination.reset();
        const double finalizeEnd = m_clock.continuousNow();

        m_request.runToken->beginCommit();
        const double commitStart = m_clock.continuousNow();
        ExportedFile exported = DurableOutputFile::commitTemporaryRegularFile(*m_temporaryURL, m_request.outputURL.path(), m_fileSystem, *m_defaults,
            DurableTemporaryJournal::shared(), [this] {
                ExportCommitValidation::validateBeforeCommit(m_request.outputURL, VideoExporter::protectedInputURLs(m_request.project), m_request.lease);
            },
            &SharedRecoveryProcessLease::shared());
        m_temporaryURL.reset();
        const double commitEnd = m_clock.continuousNow();
        m_progress->report(1);

        const auto ms = [](double value) { return fixedPointText(value, 2) + "ms"; };
        const std::int64_t paletteColors = m_palette ? static_cast<std::int64_t>(m_palette->colorCount()) : 0;
        // The output path is private: it never leaves the process, so the line names it redacted.
        VideoExporterLog::logger().info("GIF export completed: output=<private> frames=" + std::to_string(totals.framesAppended)
            + " total=" + ms(millisecondsBetween(m_marks.start, m_clock.continuousNow()))
            + " assetLoad=" + ms(millisecondsBetween(m_marks.assetLoadStart, m_marks.assetLoadEnd))
            + " renderSetup=" + ms(millisecondsBetween(m_marks.setupStart, m_marks.setupEnd))
            + " composition=" + ms(millisecondsBetween(m_marks.compositionStart, m_marks.compositionEnd))
            + " frameGeneration=" + ms(totals.frameGeneration) + " frameRender=" + ms(totals.frameRender)
            + " paletteBuild=" + ms(millisecondsBetween(m_marks.paletteStart, m_marks.paletteEnd)) + " paletteColors=" + std::to_string(paletteColors)
            + " paletteMap=" + ms(totals.paletteMapping) + " destinationAppend=" + ms(totals.destinationAppend)
            + " finalize=" + ms(millisecondsBetween(finalizeStart, finalizeEnd)) + " commit=" + ms(millisecondsBetween(commitStart, commitEnd))
            + " slowestFrame=" + ms(totals.slowestFrame));
        return exported;
    }

    // The destination is closed before its file is removed, so nothing writes to it afterwards.
    void fail(std::exception_ptr failure)
    {
        m_generator.reset();
        m_destination.reset();
        if (m_temporaryURL) {
            try {
                DurableOutputFile::removeTemporaryFile(*m_temporaryURL, m_fileSystem, *m_defaults, std::nullopt);
            } catch (...) {
                VideoExporterLog::logger().error("GIF export could not remove its temporary file",
                    { privateField("description", errorDescription(std::current_exception())) });
            }
            m_temporaryURL.reset();
        }
        end(std::nullopt, failure);
    }

    // The coordinator's summary is logged before the outcome is told, so the run's log ends there.
    void end(std::optional<ExportedFile> exported, std::exception_ptr failure)
    {
        m_progress.reset();
        m_completion(std::move(exported), failure);
    }

    struct Marks {
        double start = 0;
        double assetLoadStart = 0;
        double assetLoadEnd = 0;
        double setupStart = 0;
        double setupEnd = 0;
        double compositionStart = 0;
        double compositionEnd = 0;
        double paletteStart = 0;
        double paletteEnd = 0;
    };

    Request m_request;
    GifExport::Completion m_completion;
    WorkerPool& m_pool;
    const Clock& m_clock;
    FileSystem& m_fileSystem;
    const std::function<std::vector<std::int64_t>(std::int64_t)> m_encodedFrames;
    const ExportCancellationCoordinator m_cancellation;
    Marks m_marks;
    CompositionTrack m_track;
    double m_frameRate = 0;
    std::int64_t m_frameCount = 0;
    std::shared_ptr<UserDefaults> m_defaults;
    std::optional<std::filesystem::path> m_temporaryURL;
    std::unique_ptr<GifFileDestination> m_destination;
    std::optional<ExportProgressCoordinator> m_progress;
    std::vector<MediaTime> m_frameTimes;
    GifFrameInputs m_inputs;
    std::optional<GifPalette> m_palette;
    std::unique_ptr<CompositionFrameGenerator> m_generator;
};

}

void GifExport::performGIFExport(const Project& project, ExportPreset preset, double resolutionScale, double gifQualityPercent,
    long long gifLoopCount, const Url& outputURL, const ExportOutputPathRegistry::Lease& lease, std::shared_ptr<ExportRunToken> runToken,
    std::function<void(double)> progressHandler, Completion completion, const Services& services)
{
    auto run = std::make_shared<GifExportRun>(
        GifExportRun::Request { project, preset, resolutionScale, gifQualityPercent, gifLoopCount, outputURL, lease, std::move(runToken),
            std::move(progressHandler) },
        std::move(completion), services.pool ? *services.pool : WorkerPool::shared(), services.clock ? *services.clock : Clock::system(),
        services.fileSystem ? *services.fileSystem : FileSystem::real(), services.encodedFrames);
    run->start();
}

}
