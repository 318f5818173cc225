#include "app/model/captions/CaptionAudioPosition.h"

#include "app/model/captions/CaptionOperationError.h"
#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/TranscriptError.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// One stretch of one audio-map span inside one clip, in the three time bases.
struct InversePiece {
    double audioStart, audioEnd;
    double sourceStart, sourceEnd;
    double displayStart, displayEnd;
};

bool usable(double start, double end)
{
    return std::isfinite(start) && std::isfinite(end) && start >= 0 && end > start;
}

std::vector<InversePiece> inversePieces(const std::vector<ClipTimelineMap::Entry>& layout, const CaptionTimelineMapper::Spans& spans)
{
    std::vector<InversePiece> pieces;
    for (const auto& entry : layout) {
        const Clip& clip = entry.clip;
        auto first = std::upper_bound(spans.begin(), spans.end(), clip.sourceStart,
            [](double time, const TranscriptAudioMap::Span& span) { return time < span.sourceRange.end(); });
        for (auto span = first; span != spans.end() && span->sourceRange.start() < clip.sourceEnd; ++span) {
            double lo = std::max(span->sourceRange.start(), clip.sourceStart);
            double hi = std::min(span->sourceRange.end(), clip.sourceEnd);
            if (hi <= lo)
                continue;
            const auto& source = span->sourceRange;
            const auto& audio = span->audioRange;
            InversePiece piece {
                CaptionTimelineMapper::interpolated(lo, source.start(), source.end(), audio.start(), audio.end()),
                CaptionTimelineMapper::interpolated(hi, source.start(), source.end(), audio.start(), audio.end()),
                lo,
                hi,
                entry.displayStart + (lo - clip.sourceStart) / clip.speedMultiplier,
                entry.displayStart + (hi - clip.sourceStart) / clip.speedMultiplier,
            };
            if (!usable(piece.audioStart, piece.audioEnd) || !usable(piece.sourceStart, piece.sourceEnd) || !usable(piece.displayStart, piece.displayEnd))
                throw TranscriptError(TranscriptError::Kind::invalidTimeRange);
            pieces.push_back(piece);
        }
    }
    return pieces;
}

bool chained(const InversePiece& earlier, const InversePiece& later)
{
    return earlier.audioEnd == later.audioStart && earlier.sourceEnd == later.sourceStart && earlier.displayEnd == later.displayStart;
}

}

std::optional<CaptionAudioPosition> CaptionTimelineMapper::audioPosition(double displayTime, const TranscriptAudioMap& audioMap, const std::vector<Clip>& clips)
{
    return audioPosition(displayTime, audioMap.spans(), clips);
}

std::optional<CaptionAudioPosition> CaptionTimelineMapper::audioPosition(double displayTime, const Spans& spans, const std::vector<Clip>& clips)
{
    if (!std::isfinite(displayTime) || displayTime < 0)
        throw CaptionOperationError(CaptionOperationError::Kind::invalidTime);
    auto layout = position(clips);
    validate(spans);
    auto pieces = inversePieces(layout, spans);
    auto found = std::find_if(pieces.begin(), pieces.end(), [&](const InversePiece& piece) { return piece.displayStart <= displayTime && displayTime < piece.displayEnd; });
    if (found == pieces.end())
        return std::nullopt;
    double time = displayTime == found->displayStart
        ? found->audioStart
        : found->audioStart + (found->audioEnd - found->audioStart) * ((displayTime - found->displayStart) / (found->displayEnd - found->displayStart));
    auto first = found;
    while (first != pieces.begin() && chained(*std::prev(first), *first))
        --first;
    auto last = found;
    while (std::next(last) != pieces.end() && chained(*last, *std::next(last)))
        ++last;
    if (!usable(first->audioStart, last->audioEnd))
        throw TranscriptError(TranscriptError::Kind::invalidTimeRange);
    return CaptionAudioPosition { time, TranscriptTimeRange(first->audioStart, last->audioEnd) };
}

TranscriptTimeRange CaptionAudioPosition::insertionRange(double duration) const
{
    if (!std::isfinite(duration) || duration <= 0)
        throw CaptionOperationError(CaptionOperationError::Kind::invalidTime);
    double end = std::min(continuousRange.end(), time + duration);
    if (end - time + 1e-9 >= minimumCaptionDuration)
        return TranscriptTimeRange(time, end);
    throw CaptionOperationError(CaptionOperationError::Kind::captionTooShort);
}

}
