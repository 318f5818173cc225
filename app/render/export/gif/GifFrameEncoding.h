#pragma once

#include "app/model/timeline/Clip.h"
#include "app/render/export/core/ExportCancellationCoordinator.h"
#include "app/render/gif/GifPalette.h"
#include "platform/geometry/Size.h"
#include "platform/media/core/MediaComposition.h"
#include "platform/media/core/MediaTime.h"

#include <QImage>
#include <QTransform>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class Clock;
class CompositionFrameGenerator;
class GifPictureScaler;
class ExportProgressCoordinator;
class GifFileDestination;
class WorkerPool;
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
    // The upright size at which every frame shows the picture, when it is drawn through the placement
    // alone and smaller than recorded (ExportFrameCompositor::placedSourceSize): the pictures are then
    // scaled to it with a filter that weighs every source pixel and copied 1:1 into the frames.
    std::optional<QSize> placedSize;
    // Whether the recording's codec keeps every pixel as it was (QuickTime Animation, PNG, FFV1): none
    // of its changes is a coder's noise, so each pixel that changes is mapped afresh.
    bool codedLosslessly = false;
};

// The limits of the palette sample. Every pixel of a sampled frame is counted at the size it is shown
// at: an icon or a selected row of a screen covers a few pixels, which a picture decoded small blurs
// into its surroundings and a sparse sample misses, so their colours would get no entry and be
// dithered in every frame. Decoding at full size costs less than scaling the decoded picture down.
struct GifSamplingLimits {
    int maxSampleFrames = 64;
    int maxDecodeDimension = 1920;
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

using PaletteCompletion = std::function<void(std::optional<GifPalette>, std::exception_ptr)>;
using EncodingCompletion = std::function<void(GifEncodingTotals, std::exception_ptr)>;

// One finished frame of the render size from a generated picture at display time d, with the actual
// time a of the picture, composed into `output`, which keeps its memory from frame to frame once it has
// the render size. The sample pass asks for pictures scaled back to the natural width first. With the
// inputs' placed size, the picture is scaled to it with `scaler` and copied into the frame. False when
// no frame could be composed.
bool composeFrameInto(const QImage& generated, double displayTime, std::optional<double> actualTime, bool rescaleToNaturalWidth,
    const GifFrameInputs&, QImage& output, GifPictureScaler&);

// One palette for the whole animation from at most maxSampleFrames evenly spaced frames, built on the
// pool, which it gives back after every 4th sample; none when no sample gave a colour. The completion
// gets the palette, or ExportError::cancelled. The inputs and coordinators must outlive the pass.
void buildSharedGIFPalette(WorkerPool&, const CompositionTrack&, const std::vector<MediaTime>& frameTimes, MediaTime frameTolerance,
    const GifFrameInputs&, const ExportCancellationCoordinator&, ExportProgressCoordinator&, const GifSamplingLimits&, PaletteCompletion);

// The pictures of the frames at `frameTimes`: each frame's the picture on screen at its time, the
// latest at or before it (to within the rounding of stored times). None is taken from a moment later
// because it lies nearer, which would show a scrolling screen a step ahead of where it is. Throws
// MediaError when the track cannot be opened.
std::unique_ptr<CompositionFrameGenerator> openFrameGenerator(const CompositionTrack&, std::vector<MediaTime> frameTimes);
// How far a stored picture's time may lie from the time it was meant for.
MediaTime storedTimeRounding();

// Composes, maps and appends the schedule's `frames` (by index, as the generator gives them) on the
// pool, which it gives back after every 5th frame. The completion gets the totals, or
// ExportError::cancelled, the generator's error, or
// ExportError::unknown for a frame that cannot be composed or appended. Everything given must outlive
// the pass.
void encodeGIFFrames(WorkerPool&, CompositionFrameGenerator&, std::vector<std::int64_t> frames, double frameRate, GifFileDestination&,
    const std::optional<GifPalette>&, const GifFrameInputs&, const ExportCancellationCoordinator&, ExportProgressCoordinator&, const Clock&,
    EncodingCompletion);

// Seconds of a time, none when it is not finite.
std::optional<double> finiteSeconds(MediaTime);
// Throws ExportError::cancelled when the run is cancelled, after dropping the generator's requests
// not yet served and looking once more.
void throwIfCancelled(const ExportCancellationCoordinator&, CompositionFrameGenerator*);

}

}
