#pragma once

#include "app/render/export/core/ExportCancellationCoordinator.h"
#include "app/render/export/gif/GifPictureScaler.h"
#include "app/render/gif/GifFrameMapper.h"
#include "app/render/gif/GifPalette.h"

#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

class Clock;
class CompositionFrameGenerator;
class ExportProgressCoordinator;
class GifFileDestination;
struct GifEncodingTotals;
struct GifFrameInputs;

// The encoding pass of a GIF export, one frame at a time: generated, composed, mapped to the shared
// palette and appended with its delay, with one frame in flight. `frames` are the schedule's frames
// that the generator gives, by their index in it: each is composed at its own time of the timeline,
// and the delays are those of the schedule. Everything it is given must outlive it.
class GifEncodingPass {
public:
    GifEncodingPass(CompositionFrameGenerator&, std::vector<std::int64_t> frames, double frameRate, GifFileDestination&, const std::optional<GifPalette>&,
        const GifFrameInputs&, const ExportCancellationCoordinator&, ExportProgressCoordinator&, const Clock&, GifEncodingTotals&);

    // Appends the next frame; false once every frame is appended or the run was cancelled. Throws the
    // generator's error, or ExportError::unknown for a frame that cannot be composed or appended.
    bool appendNext();
    // After the last frame: throws ExportError::cancelled when the run was cancelled.
    void finish();

private:
    CompositionFrameGenerator& m_generator;
    std::vector<std::int64_t> m_frames;
    std::int64_t m_frameCount = 0;
    double m_frameRate = 0;
    double m_interval = 0;
    GifFileDestination& m_destination;
    const std::optional<GifPalette>& m_palette;
    const GifFrameInputs& m_inputs;
    const ExportCancellationCoordinator& m_cancellation;
    ExportProgressCoordinator& m_progress;
    const Clock& m_clock;
    GifEncodingTotals& m_totals;
    // One frame buffer and one mapper serve every frame of the export.
    QImage m_frame;
    GifPictureScaler m_scaler;
    std::optional<GifFrameMapper> m_mapper;
};

}
