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
    , m_maxSampleDimension(limits.maxSampleDimension)
    , m_accumulator { {}, limits.maxRetainedColorSamples }
{
    if (frameTimes.empty())
        return;
    std::vector<MediaTime> sampleTimes;
    for (auto index : GifFrameSchedule::sampleIndices(static_cast<std::int64_t>(frameTimes.size()), limits.maxSampleFrames))
        sampleTimes.push_back(frameTimes[static_cast<std::size_t>(index)]);
    m_sampleCount = static_cast<std::int64_t>(sampleTimes.size());
    m_quota = static_cast<int>(std::min<std::int64_t>(GifFrameSchedule::sampleQuota(m_sampleCount, limits.maxRetainedColorSamples), INT_MAX));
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
                true, m_inputs, m_frame))
            m_accumulator.addSample(m_frame, m_maxSampleDimension, m_quota);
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
    if (m_accumulator.samples.empty())
        return std::nullopt;
    // 255 colours: the last entry of the file's colour map stays free, so every frame can mark the
    // pixels it leaves as they were with an entry none of its changed pixels uses.
    return GifPaletteQuantizer::medianCut(std::move(m_accumulator.samples), 255, m_cancellation.isCancelled);
}

}
