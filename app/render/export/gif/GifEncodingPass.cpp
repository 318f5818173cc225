#include "app/render/export/gif/GifEncodingPass.h"

#include "app/render/export/core/ExportProgressCoordinator.h"
#include "app/render/export/core/VideoExporterLog.h"
#include "app/render/export/gif/GifFrameEncoding.h"
#include "app/render/export/gif/GifFrameSchedule.h"
#include "app/storage/durable/ExportError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/image/GifFileDestination.h"
#include "platform/media/readers/CompositionFrameGenerator.h"
#include "platform/media/core/MediaError.h"
#include "platform/text/FixedPointText.h"

#include <algorithm>

namespace kestrovane {

namespace {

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

GifEncodingPass::GifEncodingPass(CompositionFrameGenerator& generator, std::vector<std::int64_t> frames, double frameRate, GifFileDestination& destination,
    const std::optional<GifPalette>& palette, const GifFrameInputs& inputs, const ExportCancellationCoordinator& cancellation,
    ExportProgressCoordinator& progress, const Clock& clock, GifEncodingTotals& totals)
    : m_generator(generator)
    , m_frames(std::move(frames))
    , m_frameCount(static_cast<std::int64_t>(m_frames.size()))
    , m_frameRate(frameRate)
    , m_interval(GifFrameSchedule::frameInterval(frameRate))
    , m_destination(destination)
    , m_palette(palette)
    , m_inputs(inputs)
    , m_cancellation(cancellation)
    , m_progress(progress)
    , m_clock(clock)
    , m_totals(totals)
{
    if (m_palette)
        m_mapper.emplace(*m_palette, m_inputs.codedLosslessly ? 0 : GifDitherRows::videoNoiseTolerance);
}

bool GifEncodingPass::appendNext()
{
    if (m_totals.framesAppended >= m_frameCount || m_cancellation.isCancelled())
        return false;
    const std::int64_t index = m_frames[static_cast<std::size_t>(m_totals.framesAppended)];
    const double frameStart = m_clock.continuousNow();
    const double generationStart = frameStart;
    auto element = m_generator.next();
    const double generationEnd = m_clock.continuousNow();
    if (!element) {
        if (m_cancellation.isCancelled())
            throw ExportError::cancelled();
        throw ExportError::unknown();
    }
    if (!element->succeeded()) {
        logGenerationFailure(static_cast<double>(index) * m_interval, element->error);
        if (m_cancellation.isCancelled())
            throw ExportError::cancelled();
        std::rethrow_exception(element->error);
    }
    const double renderStart = m_clock.continuousNow();
    const bool composed = GifFrameEncoding::composeFrameInto(element->image, static_cast<double>(index) * m_interval,
        GifFrameEncoding::finiteSeconds(element->actualTime), false, m_inputs, m_frame, m_scaler);
    element.reset();
    if (!composed)
        throw ExportError::unknown();
    const double renderEnd = m_clock.continuousNow();

    const QImage* appended = &m_frame;
    if (m_mapper) {
        const double mapStart = m_clock.continuousNow();
        appended = &m_mapper->map(m_frame);
        m_totals.paletteMapping += milliseconds(mapStart, m_clock.continuousNow());
    }
    const double appendStart = m_clock.continuousNow();
    if (!m_destination.addFrame(*appended, GifFrameSchedule::delayHundredths(index, m_frameRate)))
        throw ExportError::unknown();
    const double appendEnd = m_clock.continuousNow();

    ++m_totals.framesAppended;
    const double frameTime = milliseconds(frameStart, appendEnd);
    m_totals.slowestFrame = std::max(m_totals.slowestFrame, frameTime);
    m_progress.reportGIFFrame(m_totals.framesAppended, m_frameCount);
    if (m_totals.framesAppended == m_frameCount || m_totals.framesAppended % 30 == 0) {
        VideoExporterLog::logger().debug("GIF export frame checkpoint completed=" + std::to_string(m_totals.framesAppended) + "/"
            + std::to_string(m_frameCount) + " lastFrame=" + fixedPointText(frameTime, 2) + "ms slowestFrame="
            + fixedPointText(m_totals.slowestFrame, 2) + "ms");
    }
    m_totals.frameGeneration += milliseconds(generationStart, generationEnd);
    m_totals.frameRender += milliseconds(renderStart, renderEnd);
    m_totals.destinationAppend += milliseconds(appendStart, appendEnd);
    return true;
}

void GifEncodingPass::finish()
{
    GifFrameEncoding::throwIfCancelled(m_cancellation, &m_generator);
}

}
