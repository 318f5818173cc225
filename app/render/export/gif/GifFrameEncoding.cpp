#include "app/render/export/gif/GifFrameEncoding.h"

#include "app/model/timeline/TimeMapping.h"
#include "app/render/ExportFrameCompositor.h"
#include "app/render/export/core/UprightSource.h"
#include "app/render/export/gif/GifEncodingPass.h"
#include "app/render/export/gif/GifPaletteSampling.h"
#include "app/storage/durable/ExportError.h"
#include "platform/exec/SlicedLoop.h"
#include "platform/media/readers/CompositionFrameGenerator.h"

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

}

std::optional<double> GifFrameEncoding::finiteSeconds(MediaTime time)
{
    const double seconds = time.seconds();
    return std::isfinite(seconds) ? std::optional(seconds) : std::nullopt;
}

MediaTime GifFrameEncoding::storedTimeRounding()
{
    return MediaTime::make(1, 1000);
}

std::unique_ptr<CompositionFrameGenerator> GifFrameEncoding::openFrameGenerator(const CompositionTrack& track, std::vector<MediaTime> frameTimes)
{
    // The tolerance is only that of stored times, which are rounded to their file's time base (a
    // millisecond in many recorders' files): a picture meant for exactly a frame's time may be stamped
    // up to half a millisecond after it. Otherwise the generator gives the picture still on screen.
    return CompositionFrameGenerator::open(track, std::move(frameTimes), storedTimeRounding());
}

void GifFrameEncoding::throwIfCancelled(const ExportCancellationCoordinator& cancellation, CompositionFrameGenerator* generator)
{
    if (!cancellation.isCancelled())
        return;
    if (generator)
        generator->cancelAll();
    if (cancellation.isCancelled())
        throw ExportError::cancelled();
}

bool GifFrameEncoding::composeFrameInto(const QImage& generated, double displayTime, std::optional<double> actualTime, bool rescaleToNaturalWidth,
    const GifFrameInputs& inputs, QImage& output, GifPictureScaler& scaler)
{
    if (generated.isNull() || inputs.renderSize.width < 1 || inputs.renderSize.height < 1)
        return false;
    const QImage picture = rescaleToNaturalWidth ? rescaledToNaturalWidth(generated, inputs.naturalSize.width) : generated;
    ExtentImage source = uprightSource(picture, inputs.preferredTransform);
    bool placed = false;
    if (inputs.placedSize && source.pixels().size() != *inputs.placedSize) {
        const QImage& scaled = scaler.scaled(source.pixels(), *inputs.placedSize);
        if (scaled.isNull())
            return false;
        // Shares the scaler's pixels: the compositor only reads them, before the next frame.
        source = ExtentImage(scaled);
        placed = true;
    }
    const double sourceTime = TimeMapping::compositionToSource(TimeMapping::displayToComposition(displayTime, inputs.clips), inputs.clips);
    const QSize size(static_cast<int>(inputs.renderSize.width), static_cast<int>(inputs.renderSize.height));
    if (output.size() != size || output.format() != QImage::Format_ARGB32_Premultiplied)
        output = QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (output.isNull())
        return false;
    ExportFrameCompositor::renderProcessedVideoFrame(source, sourceTime, displayTime, actualTime, *inputs.resources, output, placed);
    return true;
}

void GifFrameEncoding::buildSharedGIFPalette(WorkerPool& pool, const CompositionTrack& track, const std::vector<MediaTime>& frameTimes,
    MediaTime frameTolerance, const GifFrameInputs& inputs, const ExportCancellationCoordinator& cancellation, ExportProgressCoordinator& progress,
    const GifSamplingLimits& limits, PaletteCompletion completion)
{
    auto sampling = std::make_shared<GifPaletteSampling>(track, frameTimes, frameTolerance, inputs, cancellation, progress, limits);
    SlicedLoop::run(pool, 4, [sampling] { return sampling->sampleNext(); },
        [sampling, completion = std::move(completion)](std::exception_ptr failure) {
            std::optional<GifPalette> palette;
            if (!failure) {
                try {
                    palette = sampling->finish();
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            completion(std::move(palette), failure);
        });
}

void GifFrameEncoding::encodeGIFFrames(WorkerPool& pool, CompositionFrameGenerator& generator, std::vector<std::int64_t> frames, double frameRate,
    GifFileDestination& destination, const std::optional<GifPalette>& palette, const GifFrameInputs& inputs,
    const ExportCancellationCoordinator& cancellation, ExportProgressCoordinator& progress, const Clock& clock, EncodingCompletion completion)
{
    struct Encoding {
        GifEncodingTotals totals;
        std::optional<GifEncodingPass> pass;
    };
    auto encoding = std::make_shared<Encoding>();
    encoding->pass.emplace(generator, std::move(frames), frameRate, destination, palette, inputs, cancellation, progress, clock, encoding->totals);
    SlicedLoop::run(pool, 5, [encoding] { return encoding->pass->appendNext(); },
        [encoding, completion = std::move(completion)](std::exception_ptr failure) {
            if (!failure) {
                try {
                    encoding->pass->finish();
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            completion(encoding->totals, failure);
        });
}

}
