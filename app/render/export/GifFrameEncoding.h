#pragma once

#include "app/model/timeline/Clip.h"
#include "app/render/export/ExportCancellationCoordinator.h"
#include "app/render/export/GifPalette.h"
#include "platform/geometry/Size.h"
#include "platform/media/MediaComposition.h"
#include "platform/media/MediaTime.h"

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class Clock;
class CompositionFrameGenerator;
class ExportProgressCoordinator;
class GifFileDestination;
namespace ExportFrameCompositor {
class FrameRenderResources;
}

// What both passes over the frames of a GIF export share.
struct GifFrameInputs {
    std::vector<Clip> clips;
    Size naturalSize;
    QTransform preferredTransform;
    Size renderSize;
    std::shared_ptr<const ExportFrameCompositor::FrameRenderResources> resources;
};

// The limits of the palette sample.
struct GifSamplingLimits {
    int maxSampleFrames = 64;
    int maxSampleDimension = 160;
    int maxDecodeDimension = 640;
    int maxRetainedColorSamples = 131072;
};

// What the encoding pass did and where its time went, in milliseconds.
struct GifEncodingTotals {
    std::int64_t framesAppended = 0;
    double slowestFrame = 0;
    double frameGeneration = 0;
    double frameRender = 0;
    double paletteMapping = 0;
    double destinationAppend = 0;
};

namespace GifFrameEncoding {

// One finished frame of the render size from a generated picture at display time d, with the actual
// time a of the picture. The sample pass asks for pictures scaled back to the natural width first.
std::optional<QImage> composeFrame(const QImage& generated, double displayTime, std::optional<double> actualTime, bool rescaleToNaturalWidth,
    const GifFrameInputs&);

// One palette for the whole animation from at most maxSampleFrames evenly spaced frames; none when no
// sample gave a colour. Throws ExportError::cancelled.
std::optional<GifPalette> buildSharedGIFPalette(const CompositionTrack&, const std::vector<MediaTime>& frameTimes, MediaTime frameTolerance,
    const GifFrameInputs&, const ExportCancellationCoordinator&, ExportProgressCoordinator&, const GifSamplingLimits& = {});

// Composes, maps and appends one frame per frame time. Throws ExportError::cancelled, the generator's
// error, or ExportError::unknown for a frame that cannot be composed or appended.
GifEncodingTotals encodeGIFFrames(CompositionFrameGenerator&, std::int64_t frameCount, double frameRate, GifFileDestination&,
    const std::optional<GifPalette>&, const GifFrameInputs&, const ExportCancellationCoordinator&, ExportProgressCoordinator&, const Clock&);

}

}
