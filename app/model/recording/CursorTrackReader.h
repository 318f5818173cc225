#pragma once

#include "app/model/recording/CursorRecording.h"

#include <cstddef>
#include <optional>

namespace kestrovane {

// Reads a recording's pointer at times that mostly move forward, as the camera planners scan them: each
// lookup starts from where the one before it ended, so a scan costs in proportion to the stretch it
// covers rather than a search of the whole track at every instant. The answers are those of
// CursorRecording::interpolatedRawPosition and interpolatedTrackPosition, to the last bit; a track whose
// times are out of order is searched whole every time, as those functions do.
//
// Holds the recording by reference (it must outlive the reader) and is meant for one scan on one
// thread.
class CursorTrackReader {
public:
    explicit CursorTrackReader(const CursorRecording&);

    const CursorRecording& recording() const { return *m_recording; }

    // interpolatedRawPosition(recording.samples(), time).
    std::optional<CursorPosition> rawPosition(double time);
    // interpolatedTrackPosition(time, recording.smoothedSamples()).
    std::optional<CursorPosition> smoothedPosition(double time);

private:
    const CursorRecording* m_recording;
    std::size_t m_rawHint = 0;
    std::size_t m_smoothedHint = 0;
};

}
