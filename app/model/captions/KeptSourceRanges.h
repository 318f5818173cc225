#pragma once

#include "app/model/captions/TranscriptTimeRange.h"
#include "app/model/timeline/Clip.h"

#include <optional>
#include <vector>

namespace kestrovane {

// The stretches of source time that a project's clips keep, in canonical form: ascending, more than
// 0.001 s apart, each at least 0.02 s long.
namespace KeptSourceRanges {

inline constexpr double mergeGap = 0.001;
inline constexpr double shortestRange = 0.02;
inline constexpr double longestPreparation = 3600;
inline constexpr double tolerance = 1e-9;

// A range as given, before anything has checked it.
struct Bounds {
    double start = 0;
    double end = 0;
};

// Cuts the ranges to the bounding ranges when given (dropping what falls outside), sorts and merges
// them and drops the too-short ones. Without bounds, a reversed or non-finite range fails with
// TranscriptionEngineFailure::invalidTiming.
std::vector<TranscriptTimeRange> normalize(const std::vector<Bounds>& ranges,
    const std::optional<std::vector<TranscriptTimeRange>>& within = std::nullopt);
std::vector<TranscriptTimeRange> normalize(const std::vector<TranscriptTimeRange>& ranges,
    const std::optional<std::vector<TranscriptTimeRange>>& within = std::nullopt);

// The clips' source ranges; throws TranscriptError::invalidTimeRange for a clip without one.
std::vector<TranscriptTimeRange> fromClips(const std::vector<Clip>&);

// What to prepare for transcription: the kept ranges (or, when there are none at all, the whole
// available range) within the available range. Nothing left fails with invalidAudio, more than an
// hour with durationLimitExceeded (both TranscriptionEngineFailure).
std::vector<TranscriptTimeRange> forPreparation(const std::optional<std::vector<TranscriptTimeRange>>& kept, const TranscriptTimeRange& availableRange);

// Whether a kept, audible stretch of at least 0.02 s has no recognition.
bool hasUncoveredAudio(const std::vector<TranscriptTimeRange>& kept, const std::vector<TranscriptTimeRange>& audible,
    const std::vector<TranscriptTimeRange>& recognized);

}

}
