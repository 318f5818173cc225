#include "app/render/export/GifFrameEncoding.h"

#include "app/model/timeline/TimeMapping.h"
#include "app/render/ExportFrameCompositor.h"
#include "app/render/export/ExportProgressCoordinator.h"
#include "app/render/export/GifColorSampleAccumulator.h"
#include "app/render/export/GifFrameSchedule.h"
#include "app/render/export/GifPaletteQuantizer.h"
#include "app/render/export/UprightSource.h"
#include "app/render/export/VideoExporterLog.h"
#include "app/storage/durable/ExportError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/image/GifFileDestination.h"
#include "platform/media/CompositionFrameGenerator.h"
#include "platform/media/MediaError.h"
#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

QImage rescaledToNaturalWidth(const QImage& generated, double naturalWidth)
{
    const double width = generated.width();
    if (width <= 0 || naturalWidth <= 0 || std::abs(naturalWidth / width - 1) <= 0.001)
        return generated;
    const double factor = naturalWidth / width;
    return generated.scaled(std::max(1, static_cast<int>(std::lround(width * factor))),
        std::max(1, static_cast<int>(std::lround(generated.height() * factor))), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<double> finiteSeconds(MediaTime time)
{
    const double seconds = time.seconds();
    return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

void throwIfCancelled(const ExportCancellationCoordinator& cancellation, CompositionFrameGenerator* generator)
{
    if (!cancellation.isCancelled())
        return;
    if (generator)
        generator->cancelAll();
    if (cancellation.isCancelled())
        throw ExportError::cancelled();
}

// The generator's failure in the words of the log: where it comes from and its number.
void logGenerationFailure(double atSeconds, const std::exception_ptr& error)
{
    std::string domain = "Error";
    std::int64_t code = 0;
    try {
        std::rethrow_exception(error);
    } catch (const MediaError& media) {
        domain = "MediaError";
        code = static_cast<std::int64_t>(media.mediaCode());
    } catch (...) {
    }
    VideoExporterLog::logger().error("GIF frame generation failed at " + fixedPointText(atSeconds, 3) + "s: domain=" + domain
            + " code=" + std::to_string(code),
        { privateField("description", errorDescription(error)) });
}

double milliseconds(double fromSeconds, double toSeconds)
{
    return (toSeconds - fromSeconds) * 1000;
}

}

std::optional<QImage> GifFrameEncoding::composeFrame(const QImage& generated, double displayTime, std::optional<double> actualTime,
    bool rescaleToNaturalWidth, const GifFrameInputs& inputs)
{
    if (generated.isNull() || inputs.renderSize.width < 1 || inputs.renderSize.height < 1)
        return std::nullopt;
    const QImage picture = rescaleToNaturalWidth ? rescaledToNaturalWidth(generated, inputs.naturalSize.width) : generated;
    const ExtentImage source = uprightSource(picture, inputs.preferredTransform);
    const double sourceTime = TimeMapping::compositionToSource(TimeMapping::displayToComposition(displayTime, inputs.clips), inputs.clips);
    QImage output(static_cast<int>(inputs.renderSize.width), static_cast<int>(inputs.renderSize.height), QImage::Format_ARGB32_Premultiplied);
    if (output.isNull())
        return std::nullopt;
    ExportFrameCompositor::renderProcessedVideoFrame(source, sourceTime, displayTime, actualTime, *inputs.resources, output);
    return output;
}

std::optional<GifPalette> GifFrameEncoding::buildSharedGIFPalette(const CompositionTrack& track, const std::vector<MediaTime>& frameTimes,
    MediaTime frameTolerance, const GifFrameInputs& inputs, const ExportCancellationCoordinator& cancellation, ExportProgressCoordinator& progress,
    const GifSamplingLimits& limits)
{
    if (frameTimes.empty())
        return std::nullopt;
    std::vector<MediaTime> sampleTimes;
    for (auto index : GifFrameSchedule::sampleIndices(static_cast<std::int64_t>(frameTimes.size()), limits.maxSampleFrames))
        sampleTimes.push_back(frameTimes[static_cast<std::size_t>(index)]);
    const auto sampleCount = static_cast<std::int64_t>(sampleTimes.size());
    const auto quota = GifFrameSchedule::sampleQuota(sampleCount, limits.maxRetainedColorSamples);
    GifColorSampleAccumulator accumulator { {}, limits.maxRetainedColorSamples };

    std::unique_ptr<CompositionFrameGenerator> generator;
    try {
        generator = CompositionFrameGenerator::open(track, sampleTimes, frameTolerance, limits.maxDecodeDimension);
    } catch (...) {
        // A source that cannot be read for the sample leaves every sample failed: no shared palette.
    }
    std::int64_t taken = 0;
    while (generator) {
        auto element = generator->next();
        if (!element)
            break;
        ++taken;
        throwIfCancelled(cancellation, generator.get());
        if (element->succeeded()) {
            if (auto composed = composeFrame(element->image, element->requestedTime.seconds(), finiteSeconds(element->actualTime), true, inputs))
                accumulator.addSample(*composed, limits.maxSampleDimension, static_cast<int>(std::min<std::int64_t>(quota, INT32_MAX)));
        }
        progress.report(std::min(static_cast<double>(taken) / static_cast<double>(sampleCount), 1.0) * 0.1);
    }
    if (cancellation.isCancelled())
        throw ExportError::cancelled();
    if (accumulator.samples.empty())
        return std::nullopt;
    return GifPaletteQuantizer::medianCut(std::move(accumulator.samples), 256, cancellation.isCancelled);
}

GifEncodingTotals GifFrameEncoding::encodeGIFFrames(CompositionFrameGenerator& generator, std::int64_t frameCount, double frameRate,
    GifFileDestination& destination, const std::optional<GifPalette>& palette, const GifFrameInputs& inputs,
    const ExportCancellationCoordinator& cancellation, ExportProgressCoordinator& progress, const Clock& clock)
{
    GifEncodingTotals totals;
    const double interval = GifFrameSchedule::frameInterval(frameRate);
    // One set of error rows serves every frame of the export.
    GifDitherRows rows;
    while (totals.framesAppended < frameCount && !cancellation.isCancelled()) {
        const std::int64_t index = totals.framesAppended;
        const double frameStart = clock.continuousNow();
        const double generationStart = frameStart;
        auto element = generator.next();
        const double generationEnd = clock.continuousNow();
        if (!element) {
            if (cancellation.isCancelled())
                throw ExportError::cancelled();
            throw ExportError::unknown();
        }
        if (!element->succeeded()) {
            logGenerationFailure(static_cast<double>(index) * interval, element->error);
            if (cancellation.isCancelled())
                throw ExportError::cancelled();
            std::rethrow_exception(element->error);
        }
        const double renderStart = clock.continuousNow();
        auto composed = composeFrame(element->image, static_cast<double>(index) * interval, finiteSeconds(element->actualTime), false, inputs);
        element.reset();
        if (!composed)
            throw ExportError::unknown();
        const double renderEnd = clock.continuousNow();

        if (palette) {
            const double mapStart = clock.continuousNow();
            if (auto mapped = GifPaletteQuantizer::quantize(*composed, *palette, rows))
                composed = std::move(mapped);
            totals.paletteMapping += milliseconds(mapStart, clock.continuousNow());
        }
        const double appendStart = clock.continuousNow();
        if (!destination.addFrame(*composed, GifFrameSchedule::delayHundredths(index, frameRate)))
            throw ExportError::unknown();
        const double appendEnd = clock.continuousNow();
        composed.reset();

        ++totals.framesAppended;
        const double frameTime = milliseconds(frameStart, appendEnd);
        totals.slowestFrame = std::max(totals.slowestFrame, frameTime);
        progress.reportGIFFrame(totals.framesAppended, frameCount);
        if (totals.framesAppended == frameCount || totals.framesAppended % 30 == 0) {
            VideoExporterLog::logger().debug("GIF export frame checkpoint completed=" + std::to_string(totals.framesAppended) + "/"
                + std::to_string(frameCount) + " lastFrame=" + fixedPointText(frameTime, 2) + "ms slowestFrame="
                + fixedPointText(totals.slowestFrame, 2) + "ms");
        }
        totals.frameGeneration += milliseconds(generationStart, generationEnd);
        totals.frameRender += milliseconds(renderStart, renderEnd);
        totals.destinationAppend += milliseconds(appendStart, appendEnd);
    }
    throwIfCancelled(cancellation, &generator);
    return totals;
}

}
