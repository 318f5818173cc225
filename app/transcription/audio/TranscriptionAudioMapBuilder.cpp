#include "app/transcription/audio/TranscriptionAudioMapBuilder.h"

#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"

#include <cmath>

namespace kestrovane {

namespace {

using Kind = TranscriptionEngineFailure::Kind;

constexpr double halfFrame = 0.00003125;
constexpr double rateTolerance = 0.000000001;

double audioTime(std::int64_t frame)
{
    return static_cast<double>(frame) / TranscriptionPCMLayout::sampleRate;
}

}

void TranscriptionAudioMapBuilder::append(std::int64_t frames, double sourceStart, double sourceDuration)
{
    if (frames < 1 || frames > TranscriptionPCMLayout::maximumFrameCount - m_frameCount)
        throw TranscriptionEngineFailure(Kind::durationLimitExceeded);
    const double sourceEnd = sourceStart + sourceDuration;
    if (!std::isfinite(sourceStart) || sourceStart < 0 || !std::isfinite(sourceDuration) || sourceDuration <= 0 || !std::isfinite(sourceEnd)
        || !(sourceEnd > sourceStart))
        throw TranscriptionEngineFailure(Kind::invalidTiming);
    const double audioStart = audioTime(m_frameCount);
    const double audioEnd = audioTime(m_frameCount + frames);
    // Everything is worked out before the builder changes, so a throw leaves it as it was.
    if (m_spans.empty()) {
        m_spans.push_back({ TranscriptTimeRange(audioStart, audioEnd), TranscriptTimeRange(sourceStart, sourceEnd) });
        m_frameCount += frames;
        return;
    }
    auto& last = m_spans.back();
    const double lastSourceEnd = last.sourceRange.end();
    // Decoders round block times; within half a frame the block continues the last one exactly.
    double start = std::abs(sourceStart - lastSourceEnd) <= halfFrame ? lastSourceEnd : sourceStart;
    if (start < lastSourceEnd)
        throw TranscriptionEngineFailure(Kind::invalidTiming);
    const bool sameRate = std::abs(last.sourceRange.duration() / last.audioRange.duration() - sourceDuration / (audioEnd - audioStart)) <= rateTolerance;
    if (start == lastSourceEnd && sameRate) {
        TranscriptAudioMap::Span extended { TranscriptTimeRange(last.audioRange.start(), audioEnd),
            TranscriptTimeRange(last.sourceRange.start(), start + sourceDuration) };
        last = extended;
    } else {
        if (m_spans.size() >= TranscriptAudioMap::maximumSpanCount)
            throw TranscriptionEngineFailure(Kind::tooManyTimingSpans);
        m_spans.push_back({ TranscriptTimeRange(audioStart, audioEnd), TranscriptTimeRange(start, start + sourceDuration) });
    }
    m_frameCount += frames;
}

}
