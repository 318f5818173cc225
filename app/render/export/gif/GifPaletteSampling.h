#pragma once

#include "app/render/export/core/ExportCancellationCoordinator.h"
#include "app/render/export/gif/GifPictureScaler.h"
#include "app/render/gif/GifColorHistogram.h"
#include "app/render/gif/GifPalette.h"
#include "platform/media/core/MediaComposition.h"
#include "platform/media/core/MediaTime.h"

#include <QImage>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class CompositionFrameGenerator;
class ExportProgressCoordinator;
struct GifFrameInputs;
struct GifSamplingLimits;

// The palette pass of a GIF export, one sampled frame at a time: evenly spaced frames composed at the
// render size, every pixel's colour counted, and one median cut of the counts. The inputs,
// the coordinators and the progress must outlive it.
class GifPaletteSampling {
public:
    GifPaletteSampling(const CompositionTrack&, const std::vector<MediaTime>& frameTimes, MediaTime frameTolerance, const GifFrameInputs&,
        const ExportCancellationCoordinator&, ExportProgressCoordinator&, const GifSamplingLimits&);
    ~GifPaletteSampling();

    // Takes the next sampled frame and adds its colours; a frame that cannot be generated or composed
    // adds none. False once every sample time was served. Throws ExportError::cancelled.
    bool sampleNext();
    // The palette of all colours taken; none when no sample gave one. Throws ExportError::cancelled.
    std::optional<GifPalette> finish();

private:
    const GifFrameInputs& m_inputs;
    const ExportCancellationCoordinator& m_cancellation;
    ExportProgressCoordinator& m_progress;
    std::int64_t m_sampleCount = 0;
    GifColorHistogram m_histogram;
    std::unique_ptr<CompositionFrameGenerator> m_generator;
    // One buffer for every composed sample.
    QImage m_frame;
    GifPictureScaler m_scaler;
    std::int64_t m_taken = 0;
};

}
