#include "platform/media/CompositionFrameGenerator.h"

#include "platform/media/BgraFrameImage.h"
#include "platform/media/BgraFrameScaler.h"
#include "platform/media/CompositionVideoReader.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

int fittedSide(int side, double scale)
{
    return std::max(1, static_cast<int>(std::lround(side * scale)));
}

}

std::unique_ptr<CompositionFrameGenerator> CompositionFrameGenerator::open(const CompositionTrack& track, std::vector<MediaTime> requestedTimes,
    MediaTime tolerance, std::optional<int> maximumDimension)
{
    auto reader = CompositionVideoReader::open(track, true);
    return std::unique_ptr<CompositionFrameGenerator>(
        new CompositionFrameGenerator(std::move(reader), std::move(requestedTimes), tolerance, maximumDimension));
}

CompositionFrameGenerator::CompositionFrameGenerator(std::unique_ptr<CompositionVideoReader> reader, std::vector<MediaTime> requestedTimes,
    MediaTime tolerance, std::optional<int> maximumDimension)
    : m_reader(std::move(reader))
    , m_scaler(std::make_unique<BgraFrameScaler>())
    , m_requestedTimes(std::move(requestedTimes))
    , m_tolerance(tolerance)
    , m_maximumDimension(maximumDimension)
{
}

CompositionFrameGenerator::~CompositionFrameGenerator() = default;

void CompositionFrameGenerator::cancelAll()
{
    m_nextRequest = m_requestedTimes.size();
    m_behind.reset();
    m_ahead.reset();
}

std::optional<GeneratedVideoFrame> CompositionFrameGenerator::next()
{
    if (m_nextRequest >= m_requestedTimes.size())
        return std::nullopt;
    const MediaTime time = m_requestedTimes[m_nextRequest++];
    if (!advancePast(time))
        return GeneratedVideoFrame { time, MediaTime::invalid(), QImage(), m_readerError };
    if (auto frame = nearestWithinTolerance(time)) {
        QImage image;
        try {
            image = servedImage(frame->picture);
        } catch (...) {
            return GeneratedVideoFrame { time, MediaTime::invalid(), QImage(), std::current_exception() };
        }
        return GeneratedVideoFrame { time, frame->time, std::move(image), nullptr };
    }
    return GeneratedVideoFrame { time, MediaTime::invalid(), QImage(),
        std::make_exception_ptr(MediaError(MediaError::Code::invalidTime, "no frame within the tolerance of " + std::to_string(time.seconds()) + "s")) };
}

bool CompositionFrameGenerator::advancePast(MediaTime time)
{
    while (!m_readerError) {
        if (!m_ahead && !m_readerEnded) {
            try {
                m_ahead = readFrame();
            } catch (...) {
                m_readerError = std::current_exception();
                return false;
            }
            m_readerEnded = !m_ahead;
        }
        if (!m_ahead || MediaTime::compare(m_ahead->time, time) > 0)
            return true;
        m_behind = std::move(m_ahead);
        m_ahead.reset();
    }
    return false;
}

std::optional<CompositionFrameGenerator::DecodedFrame> CompositionFrameGenerator::readFrame()
{
    while (auto frame = m_reader->readNextFrame()) {
        if (frame->picture)
            return DecodedFrame { frame->presentationTime, std::move(frame->picture) };
    }
    return std::nullopt;
}

QImage CompositionFrameGenerator::servedImage(const std::shared_ptr<const BgraFrame>& picture)
{
    const double scale = m_maximumDimension ? std::min(1.0, static_cast<double>(*m_maximumDimension) / std::max(picture->width, picture->height)) : 1.0;
    if (scale >= 1)
        return imageSharingFrame(picture);
    auto reduced = std::make_shared<BgraFrame>();
    reduced->width = fittedSide(picture->width, scale);
    reduced->height = fittedSide(picture->height, scale);
    reduced->bytesPerRow = 4 * static_cast<std::size_t>(reduced->width);
    reduced->bytes.resize(reduced->bytesPerRow * static_cast<std::size_t>(reduced->height));
    if (!m_scaler->scale(*picture, *reduced))
        throw MediaError(MediaError::Code::conversionFailed, "the frame could not be scaled");
    return imageSharingFrame(std::move(reduced));
}

std::optional<CompositionFrameGenerator::DecodedFrame> CompositionFrameGenerator::nearestWithinTolerance(MediaTime time) const
{
    const double requested = time.seconds();
    const double tolerance = m_tolerance.seconds();
    std::optional<DecodedFrame> nearest;
    double nearestDistance = 0;
    // The frame behind comes first, so it wins a tie.
    for (const auto* candidate : { &m_behind, &m_ahead }) {
        if (!*candidate)
            continue;
        const double distance = std::abs((*candidate)->time.seconds() - requested);
        if (distance <= tolerance + 1e-9 && (!nearest || distance < nearestDistance)) {
            nearest = **candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}
