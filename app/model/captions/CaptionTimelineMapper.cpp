#include "app/model/captions/CaptionTimelineMapper.h"

#include "app/model/captions/CaptionTextProjection.h"
#include "app/model/captions/CaptionTimelineMappingError.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

namespace kestrovane {

namespace {

using Kind = CaptionTimelineMappingError::Kind;

constexpr double sliver = 0.000001;

bool wellFormed(double start, double end)
{
    return TranscriptTimeRange::isValid(start, end) && std::isfinite(end - start);
}

TranscriptTimeRange mappedRange(double start, double end)
{
    if (!wellFormed(start, end))
        throw CaptionTimelineMappingError(Kind::invalidMappedTime);
    return TranscriptTimeRange(start, end);
}

bool clipIsValid(const Clip& clip, double displayStart)
{
    for (double value : { clip.startTime, clip.endTime, clip.sourceStart, clip.sourceEnd, clip.availableStart, clip.availableEnd, clip.speedMultiplier }) {
        if (!std::isfinite(value))
            return false;
    }
    if (clip.startTime < 0 || clip.sourceStart < 0 || clip.availableStart < 0 || clip.speedMultiplier < Clip::minimumEffectiveSpeed)
        return false;
    if (clip.availableEnd < clip.sourceEnd || clip.sourceStart < clip.availableStart || clip.endTime <= clip.startTime || clip.sourceEnd <= clip.sourceStart)
        return false;
    double duration = clip.displayLength();
    return std::isfinite(duration) && duration > 0 && std::isfinite(displayStart + duration);
}

struct MappedPiece {
    TranscriptTimeRange audio;
    TranscriptTimeRange display;
    std::vector<Uuid> clipIDs;
};

struct OrderedCue {
    TranscriptCaptionCue cue;
    std::size_t captionOrder;
};

// The spans whose audio overlaps [start, end): the first whose audio end lies after start, found by
// bisection, and every following one that starts before end.
std::pair<std::size_t, std::size_t> overlappingSpans(const CaptionTimelineMapper::Spans& spans, double start, double end)
{
    auto first = std::upper_bound(spans.begin(), spans.end(), start, [](double time, const TranscriptAudioMap::Span& span) { return time < span.audioRange.end(); });
    auto last = first;
    while (last != spans.end() && last->audioRange.start() < end)
        ++last;
    return { static_cast<std::size_t>(first - spans.begin()), static_cast<std::size_t>(last - spans.begin()) };
}

std::vector<MappedPiece> collectPieces(const TranscriptCaption& caption, const std::vector<ClipTimelineMap::Entry>& layout, const CaptionTimelineMapper::Spans& spans)
{
    using CaptionTimelineMapper::interpolated;
    const auto& range = caption.audioRange;
    auto [firstSpan, endSpan] = overlappingSpans(spans, range.start(), range.end());
    std::vector<MappedPiece> pieces;
    for (const auto& entry : layout) {
        const Clip& clip = entry.clip;
        for (std::size_t index = firstSpan; index < endSpan; ++index) {
            const auto& span = spans[index];
            double lo = std::max(range.start(), span.audioRange.start());
            double hi = std::min(range.end(), span.audioRange.end());
            if (hi <= lo)
                continue;
            if (!std::isfinite(lo) || lo < 0 || !std::isfinite(hi) || !std::isfinite(hi - lo))
                throw CaptionTimelineMappingError(Kind::invalidMappedTime);
            const auto& audio = span.audioRange;
            const auto& source = span.sourceRange;
            double sourceLo = interpolated(lo, audio.start(), audio.end(), source.start(), source.end());
            double sourceHi = interpolated(hi, audio.start(), audio.end(), source.start(), source.end());
            if (!wellFormed(sourceLo, sourceHi))
                throw CaptionTimelineMappingError(Kind::invalidMappedTime);
            double clipLo = std::max(sourceLo, clip.sourceStart);
            double clipHi = std::min(sourceHi, clip.sourceEnd);
            if (clipHi <= clipLo)
                continue;
            double audioLo = interpolated(clipLo, source.start(), source.end(), audio.start(), audio.end());
            double audioHi = interpolated(clipHi, source.start(), source.end(), audio.start(), audio.end());
            double speed = clip.effectiveSpeed();
            double displayLo = entry.displayStart + (clipLo - clip.sourceStart) / speed;
            double displayHi = entry.displayStart + (clipHi - clip.sourceStart) / speed;
            if (clipHi - clipLo <= sliver) {
                if (range.duration() > sliver)
                    continue;
                auto collapsed = [](double from, double to) { return std::isfinite(from) && std::isfinite(to) && from >= to && from - to <= sliver; };
                if (collapsed(audioLo, audioHi) || collapsed(displayLo, displayHi))
                    continue;
            }
            pieces.push_back({ mappedRange(audioLo, audioHi), mappedRange(displayLo, displayHi), { clip.id } });
        }
    }
    return pieces;
}

std::vector<MappedPiece> mergedPieces(std::vector<MappedPiece> pieces)
{
    std::stable_sort(pieces.begin(), pieces.end(), [](const MappedPiece& left, const MappedPiece& right) {
        if (left.display.start() != right.display.start())
            return left.display.start() < right.display.start();
        return left.display.end() < right.display.end();
    });
    std::vector<MappedPiece> merged;
    for (auto& piece : pieces) {
        if (!merged.empty()) {
            MappedPiece& last = merged.back();
            bool continuesAudio = piece.audio.start() >= last.audio.end() && piece.audio.start() - last.audio.end() <= sliver;
            bool continuesDisplay = piece.display.start() >= last.display.end() && piece.display.start() - last.display.end() <= sliver;
            if (continuesAudio && continuesDisplay) {
                for (const Uuid& id : piece.clipIDs) {
                    if (last.clipIDs.empty() || last.clipIDs.back() != id)
                        last.clipIDs.push_back(id);
                }
                last.audio = mappedRange(last.audio.start(), piece.audio.end());
                last.display = mappedRange(last.display.start(), piece.display.end());
                continue;
            }
        }
        merged.push_back(std::move(piece));
    }
    return merged;
}

}

double CaptionTimelineMapper::interpolated(double t, double a0, double a1, double b0, double b1)
{
    if (t == a0)
        return b0;
    if (t == a1)
        return b1;
    return b0 + (b1 - b0) * ((t - a0) / (a1 - a0));
}

std::vector<ClipTimelineMap::Entry> CaptionTimelineMapper::position(const std::vector<Clip>& clips)
{
    std::vector<ClipTimelineMap::Entry> layout;
    layout.reserve(clips.size());
    std::unordered_set<Uuid> seen;
    seen.reserve(clips.size());
    double displayStart = 0;
    for (const Clip& clip : clips) {
        if (!seen.insert(clip.id).second)
            throw CaptionTimelineMappingError(Kind::duplicateClip, clip.id);
        if (!clipIsValid(clip, displayStart))
            throw CaptionTimelineMappingError(Kind::invalidClip, clip.id);
        layout.push_back({ clip, displayStart });
        displayStart += clip.displayLength();
    }
    return layout;
}

void CaptionTimelineMapper::validate(const Spans& spans)
{
    if (spans.empty())
        throw CaptionTimelineMappingError(Kind::invalidAudioMap);
    for (std::size_t index = 0; index < spans.size(); ++index) {
        const auto& span = spans[index];
        if (!wellFormed(span.audioRange.start(), span.audioRange.end()) || !wellFormed(span.sourceRange.start(), span.sourceRange.end()))
            throw CaptionTimelineMappingError(Kind::invalidAudioMap);
        if (index == 0)
            continue;
        const auto& previous = spans[index - 1];
        if (!(span.audioRange.start() >= previous.audioRange.end()) || !(span.sourceRange.start() >= previous.sourceRange.end()))
            throw CaptionTimelineMappingError(Kind::invalidAudioMap);
    }
}

std::vector<TranscriptCaptionCue> CaptionTimelineMapper::cues(const std::vector<TranscriptCaption>& captions, const Uuid& recognitionID,
    const TranscriptAudioMap& audioMap, const std::vector<Clip>& clips, const TextBoundaryProviding& boundaryProvider)
{
    return cues(captions, recognitionID, audioMap.spans(), clips, boundaryProvider);
}

std::vector<TranscriptCaptionCue> CaptionTimelineMapper::cues(const std::vector<TranscriptCaption>& captions, const Uuid& recognitionID,
    const Spans& spans, const std::vector<Clip>& clips, const TextBoundaryProviding& boundaryProvider)
{
    auto layout = position(clips);
    validate(spans);
    std::unordered_set<Uuid> seen;
    seen.reserve(captions.size());
    std::vector<OrderedCue> ordered;
    for (std::size_t captionOrder = 0; captionOrder < captions.size(); ++captionOrder) {
        const TranscriptCaption& caption = captions[captionOrder];
        if (!seen.insert(caption.id).second)
            throw CaptionTimelineMappingError(Kind::duplicateSegment, caption.id);
        if (!wellFormed(caption.audioRange.start(), caption.audioRange.end()))
            throw CaptionTimelineMappingError(Kind::invalidSegment, caption.id);
        if (trimmedWhitespaceAndNewlines(caption.text).empty())
            continue;
        auto pieces = mergedPieces(collectPieces(caption, layout, spans));
        std::unique_ptr<CaptionTextProjection> projection;
        for (std::size_t pieceIndex = 0; pieceIndex < pieces.size(); ++pieceIndex) {
            MappedPiece& piece = pieces[pieceIndex];
            bool whole = std::fabs(piece.audio.start() - caption.audioRange.start()) <= sliver && std::fabs(piece.audio.end() - caption.audioRange.end()) <= sliver;
            TranscriptCaptionCue::SplitBasis basis = TranscriptCaptionCue::SplitBasis::complete;
            std::string text;
            if (whole) {
                text = caption.text;
            } else {
                basis = caption.words ? TranscriptCaptionCue::SplitBasis::wordTimings : TranscriptCaptionCue::SplitBasis::estimated;
                if (!projection)
                    projection = std::make_unique<CaptionTextProjection>(caption, boundaryProvider);
                text = projection->text(piece.audio);
            }
            if (text.empty())
                continue;
            if (piece.clipIDs.empty())
                throw CaptionTimelineMappingError(Kind::invalidMappedTime);
            TranscriptCaptionCue::ID id { recognitionID, caption.id, piece.clipIDs.front(), static_cast<std::int64_t>(pieceIndex) };
            ordered.push_back({ { id, caption.id, std::move(text), piece.audio, piece.display, std::move(piece.clipIDs), basis }, captionOrder });
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const OrderedCue& left, const OrderedCue& right) {
        if (left.cue.displayRange.start() != right.cue.displayRange.start())
            return left.cue.displayRange.start() < right.cue.displayRange.start();
        if (left.captionOrder != right.captionOrder)
            return left.captionOrder < right.captionOrder;
        return left.cue.id.pieceIndex < right.cue.id.pieceIndex;
    });
    std::vector<TranscriptCaptionCue> result;
    result.reserve(ordered.size());
    for (auto& entry : ordered)
        result.push_back(std::move(entry.cue));
    return result;
}

}
