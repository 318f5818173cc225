#include "app/model/recording/CursorTrackReader.h"

#include "app/model/recording/CursorMotionMath.h"

#include <algorithm>

namespace kestrovane {

CursorTrackReader::CursorTrackReader(const CursorRecording& recording)
    : m_recording(&recording)
{
}

std::optional<CursorPosition> CursorTrackReader::rawPosition(double time)
{
    const auto& samples = m_recording->samples();
    if (!m_recording->samplesInTimeOrder())
        return CursorRecording::interpolatedRawPosition(samples, time);
    if (samples.empty())
        return std::nullopt;
    m_rawHint = cursorMotion::lastIndexAtOrBeforeNear(samples, time, m_rawHint);
    return CursorRecording::rawPositionFrom(samples, m_rawHint, time);
}

std::optional<CursorPosition> CursorTrackReader::smoothedPosition(double time)
{
    const auto& track = m_recording->smoothedSamples();
    if (!m_recording->smoothedSamplesInTimeOrder())
        return CursorRecording::interpolatedTrackPosition(time, track);
    if (track.empty())
        return std::nullopt;
    if (auto end = CursorRecording::trackEndPosition(track, time))
        return end;
    // Strictly inside the track, the last sample at or before the time has a later one after it; a NaN
    // time is inside every track, even one of a single sample, and blends the first sample with the next.
    m_smoothedHint = cursorMotion::lastIndexAtOrBeforeNear(track, time, m_smoothedHint);
    const std::size_t after = std::min(m_smoothedHint + 1, track.size() - 1);
    return CursorRecording::trackPositionBetween(track[m_smoothedHint], track[after], time);
}

}
