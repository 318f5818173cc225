#include "platform/media/readers/CompositionFrameGenerator.h"

#include "platform/media/core/BgraFrameImage.h"
#include "platform/media/readers/CompositionVideoReader.h"
#include "platform/media/core/MediaError.h"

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
    // Each frame tells until when it shows, so that the one on screen at a request is converted even
    // when it came long before it.
    reader->looksAhead();
    return std::unique_ptr<CompositionFrameGenerator>(
        new CompositionFrameGenerator(std::move(reader), std::move(requestedTimes), tolerance, maximumDimension, track.end()));
}

CompositionFrameGenerator::CompositionFrameGenerator(std::unique_ptr<CompositionVideoReader> reader, std::vector<MediaTime> requestedTimes,
    MediaTime tolerance, std::optional<int> maximumDimension, MediaTime trackEnd)
    : m_reader(std::move(reader))
    , m_requestedTimes(std::move(requestedTimes))
    , m_tolerance(tolerance)
    , m_maximumDimension(maximumDimension)
    , m_trackEnd(trackEnd)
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
        return GeneratedVideoFrame { time, frame->time, imageSharingFrame(frame->picture), nullptr };
    }
    if (auto frame = frameOnScreenAt(time)) {
        return GeneratedVideoFrame { time, frame->time, imageSharingFrame(frame->picture), nullptr };
    }
    // Before the track's first frame, the first frame shows, as a player shows it (a recording's first
    // picture may come a moment after its start).
    if (!m_behind && m_ahead && m_ahead->picture && MediaTime::compare(time, m_ahead->time) < 0) {
        return GeneratedVideoFrame { time, m_ahead->time, imageSharingFrame(m_ahead->picture), nullptr };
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
    const auto request = [this](const CompositionVideoFrame& frame) -> std::optional<PictureSize> {
        if (!mayServe(frame.presentationTime, frame.nextPresentationTime))
            return std::nullopt;
        return servedSize(frame.width, frame.height);
    };
    if (auto frame = m_reader->readNextFrame(request))
        return DecodedFrame { frame->presentationTime, std::move(frame->picture) };
    return std::nullopt;
}

PictureSize CompositionFrameGenerator::servedSize(int width, int height) const
{
    const double scale = m_maximumDimension ? std::min(1.0, static_cast<double>(*m_maximumDimension) / std::max(width, height)) : 1.0;
    if (scale >= 1)
        return { width, height };
    return { fittedSide(width, scale), fittedSide(height, scale) };
}

bool CompositionFrameGenerator::isWithin(double frameSeconds, double requestedSeconds, double toleranceSeconds)
{
    return std::abs(frameSeconds - requestedSeconds) <= toleranceSeconds + 1e-9;
}

bool CompositionFrameGenerator::mayServe(const MediaTime& time, const std::optional<MediaTime>& next) const
{
    // The request being served is the last one taken; the later ones are ascending, so the scan stops
    // at the first that lies beyond the frame's reach.
    const double seconds = time.seconds();
    const double tolerance = m_tolerance.seconds();
    // The first frame read serves every request before it.
    if (!m_behind && m_nextRequest > 0 && m_requestedTimes[m_nextRequest - 1].seconds() < seconds)
        return true;
    for (std::size_t index = m_nextRequest == 0 ? 0 : m_nextRequest - 1; index < m_requestedTimes.size(); ++index) {
        const double requested = m_requestedTimes[index].seconds();
        if (isWithin(seconds, requested, tolerance))
            return true;
        // A frame before a request is the picture on screen at it when the next frame comes only after
        // the request, however long before it lies (a still screen writes no frame). Where the reader
        // cannot tell (the last frame of the track or of a segment), it may be: converting it costs one
        // picture, and failing the request would fail the whole export.
        if (requested > seconds)
            return !next || next->seconds() > requested;
    }
    return false;
}

std::optional<CompositionFrameGenerator::DecodedFrame> CompositionFrameGenerator::frameOnScreenAt(MediaTime time) const
{
    if (!m_behind || !m_behind->picture || MediaTime::compare(m_behind->time, time) > 0)
        return std::nullopt;
    // Past the last frame the picture lasts as long as the track says it does (a recording that ends
    // on a still screen), up to its very end: a schedule of frames over the track's length, its times
    // rounded to their time base, may ask for the end itself. Beyond the end by more than the tolerance,
    // or before the reader has ended, nothing says it lasted.
    if (!m_ahead && (!m_readerEnded || time.seconds() > m_trackEnd.seconds() + m_tolerance.seconds() + 1e-9))
        return std::nullopt;
    return m_behind;
}

std::optional<CompositionFrameGenerator::DecodedFrame> CompositionFrameGenerator::nearestWithinTolerance(MediaTime time) const
{
    const double requested = time.seconds();
    const double tolerance = m_tolerance.seconds();
    std::optional<DecodedFrame> nearest;
    double nearestDistance = 0;
    // The frame behind comes first, so it wins a tie.
    for (const auto* candidate : { &m_behind, &m_ahead }) {
        if (!*candidate || !(*candidate)->picture)
            continue;
        const double distance = std::abs((*candidate)->time.seconds() - requested);
        if (isWithin((*candidate)->time.seconds(), requested, tolerance) && (!nearest || distance < nearestDistance)) {
            nearest = **candidate;
            nearestDistance = distance;
        }
    }
    return nearest;
}

}
