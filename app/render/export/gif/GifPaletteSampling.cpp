#include "app/render/export/gif/GifPaletteSampling.h"

#include "app/render/export/core/ExportProgressCoordinator.h"
#include "app/render/export/gif/GifFrameEncoding.h"
#include "app/render/export/gif/GifFrameSchedule.h"
#include "app/render/gif/GifPaletteQuantizer.h"
#include "app/storage/durable/ExportError.h"
#include "platform/media/readers/CompositionFrameGenerator.h"

#include <algorithm>
#include <climits>

namespace kestrovane {

GifPaletteSampling::GifPaletteSampling(const CompositionTrack& track, const std::vector<MediaTime>& frameTimes, MediaTime frameTolerance,
    const GifFrameInputs& inputs, const ExportCancellationCoordinator& cancellation, ExportProgressCoordinator& progress,
    const GifSamplingLimits& limits)
    : m_inputs(inputs)
    , m_cancellation(cancellation)
    , m_progress(progress)
{
    if (frameTimes.empty())
        return;
    std::vector<MediaTime> sampleTimes;
    for (auto index : GifFrameSchedule::sampleIndices(static_cast<std::int64_t>(frameTimes.size()), limits.maxSampleFrames))
        sampleTimes.push_back(frameTimes[static_cast<std::size_t>(index)]);
    m_sampleCount = static_cast<std::int64_t>(sampleTimes.size());
    try {
        m_generator = CompositionFrameGenerator::open(track, std::move(sampleTimes), frameTolerance, limits.maxDecodeDimension);
    } catch (...) {
        // A source that cannot be read for the sample leaves every sample failed: no shared palette.
    }
}

GifPaletteSampling::~GifPaletteSampling() = default;

bool GifPaletteSampling::sampleNext()
{
    if (!m_generator)
        return false;
    auto element = m_generator->next();
    if (!element)
        return false;
    ++m_taken;
    GifFrameEncoding::throwIfCancelled(m_cancellation, m_generator.get());
    if (element->succeeded()) {
        if (GifFrameEncoding::composeFrameInto(element->image, element->requestedTime.seconds(), GifFrameEncoding::finiteSeconds(element->actualTime),
                true, m_inputs, m_frame, m_scaler))
            m_histogram.addFrame(m_frame);
    }
    m_progress.report(std::min(static_cast<double>(m_taken) / static_cast<double>(m_sampleCount), 1.0) * 0.1);
    return true;
}

std::optional<GifPalette> GifPaletteSampling::finish()
{
    m_generator.reset();
    m_frame = QImage();
    if (m_cancellation.isCancelled())
        throw ExportError::cancelled();
    if (m_histogram.isEmpty())
        return std::nullopt;
    // 255 colours: the last entry of the file's colour map stays free, so every frame can mark the
    // pixels it leaves as they were with an entry none of its changed pixels uses.
    return m_histogram.palette(255, m_cancellation.isCancelled);
}

}
