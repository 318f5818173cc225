#include "app/model/captions/KeptSourceRanges.h"

#include "app/model/captions/TranscriptError.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using EngineKind = TranscriptionEngineFailure::Kind;

bool longEnough(double start, double end)
{
    return (end - start) + KeptSourceRanges::tolerance >= KeptSourceRanges::shortestRange;
}

std::vector<KeptSourceRanges::Bounds> boundsOf(const std::vector<TranscriptTimeRange>& ranges)
{
    std::vector<KeptSourceRanges::Bounds> bounds;
    bounds.reserve(ranges.size());
    for (const auto& range : ranges)
        bounds.push_back({ range.start(), range.end() });
    return bounds;
}

std::vector<KeptSourceRanges::Bounds> intersections(const std::vector<KeptSourceRanges::Bounds>& ranges, const std::vector<TranscriptTimeRange>& within)
{
    std::vector<KeptSourceRanges::Bounds> pieces;
    for (const auto& range : ranges) {
        for (const auto& bound : within) {
            double start = std::max(range.start, bound.start());
            double end = std::min(range.end, bound.end());
            if (!(end > start))
                continue;
            if (!std::isfinite(start) || !std::isfinite(end) || start < 0)
                throw TranscriptError(TranscriptError::Kind::invalidTimeRange);
            pieces.push_back({ start, end });
        }
    }
    return pieces;
}

}

std::vector<TranscriptTimeRange> KeptSourceRanges::normalize(const std::vector<TranscriptTimeRange>& ranges, const std::optional<std::vector<TranscriptTimeRange>>& within)
{
    return normalize(boundsOf(ranges), within);
}

std::vector<TranscriptTimeRange> KeptSourceRanges::normalize(const std::vector<Bounds>& given, const std::optional<std::vector<TranscriptTimeRange>>& within)
{
    std::vector<Bounds> ranges = within ? intersections(given, *within) : given;
    std::sort(ranges.begin(), ranges.end(), [](const Bounds& left, const Bounds& right) {
        if (left.start != right.start)
            return left.start < right.start;
        return left.end < right.end;
    });
    std::vector<TranscriptTimeRange> merged;
    for (const auto& range : ranges) {
        if (!TranscriptTimeRange::isValid(range.start, range.end))
            throw TranscriptionEngineFailure(EngineKind::invalidTiming);
        if (!merged.empty() && range.start - merged.back().end() <= mergeGap) {
            merged.back() = TranscriptTimeRange(merged.back().start(), std::max(merged.back().end(), range.end));
            continue;
        }
        merged.emplace_back(range.start, range.end);
    }
    std::erase_if(merged, [](const TranscriptTimeRange& range) { return !longEnough(range.start(), range.end()); });
    return merged;
}

std::vector<TranscriptTimeRange> KeptSourceRanges::fromClips(const std::vector<Clip>& clips)
{
    std::vector<TranscriptTimeRange> ranges;
    ranges.reserve(clips.size());
    for (const Clip& clip : clips)
        ranges.emplace_back(clip.sourceStart, clip.sourceEnd);
    return normalize(ranges);
}

std::vector<TranscriptTimeRange> KeptSourceRanges::forPreparation(const std::optional<std::vector<TranscriptTimeRange>>& kept, const TranscriptTimeRange& availableRange)
{
    auto ranges = normalize(kept.value_or(std::vector<TranscriptTimeRange> { availableRange }), std::vector<TranscriptTimeRange> { availableRange });
    if (ranges.empty())
        throw TranscriptionEngineFailure(EngineKind::invalidAudio);
    double total = 0;
    for (const auto& range : ranges)
        total += range.duration();
    if (!(total <= longestPreparation))
        throw TranscriptionEngineFailure(EngineKind::durationLimitExceeded);
    return ranges;
}

bool KeptSourceRanges::hasUncoveredAudio(const std::vector<TranscriptTimeRange>& kept, const std::vector<TranscriptTimeRange>& audible,
    const std::vector<TranscriptTimeRange>& recognized)
{
    auto keptAudio = normalize(kept, audible);
    auto covered = normalize(recognized);
    auto uncovered = [](double from, double to) { return to - from + tolerance >= shortestRange; };
    for (const auto& range : keptAudio) {
        double cursor = range.start();
        // Both lists are ascending and disjoint: only the recognitions from the first that ends after
        // this range starts can meet it, and none after the first that starts at or past its end.
        auto first = std::upper_bound(covered.begin(), covered.end(), cursor, [](double time, const TranscriptTimeRange& recognition) { return time < recognition.end(); });
        for (auto recognitionEntry = first; recognitionEntry != covered.end() && recognitionEntry->start() < range.end(); ++recognitionEntry) {
            const auto& recognition = *recognitionEntry;
            if (!(recognition.end() > cursor && range.end() > recognition.start()))
                continue;
            if (uncovered(cursor, recognition.start()))
                return true;
            cursor = std::max(cursor, std::min(recognition.end(), range.end()));
        }
        if (uncovered(cursor, range.end()))
            return true;
    }
    return false;
}

}
