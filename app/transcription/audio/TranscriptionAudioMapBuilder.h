#pragma once

#include "app/model/captions/TranscriptAudioMap.h"

#include <cstdint>
#include <vector>

namespace kestrovane {

// Records, while audio preparation appends sample blocks, which stretch of the prepared audio came
// from which stretch of the source. After every append the spans follow each other without a gap in
// the prepared audio from 0 to frameCount() / 16000, their source ranges never overlap or move
// backwards, there are at most 20,000 of them, and at most one hour of frames.
class TranscriptionAudioMapBuilder {
public:
    // A block of frames decoded from sourceDuration seconds of source starting at sourceStart. A block
    // that continues the last span's source within half a frame, at the same rate, extends that span.
    // Throws TranscriptionEngineFailure (durationLimitExceeded, invalidTiming, tooManyTimingSpans) or
    // TranscriptError::invalidTimeRange, and is then unchanged.
    void append(std::int64_t frameCount, double sourceStart, double sourceDuration);

    // The frames appended so far, which is also the position in the prepared audio.
    std::int64_t frameCount() const { return m_frameCount; }
    const std::vector<TranscriptAudioMap::Span>& spans() const { return m_spans; }

    bool operator==(const TranscriptionAudioMapBuilder&) const = default;

private:
    std::int64_t m_frameCount = 0;
    std::vector<TranscriptAudioMap::Span> m_spans;
};

}
