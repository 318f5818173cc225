#pragma once

#include <optional>

namespace kestrovane {

// How long a running export still takes, judged from how long it has run and how far it got. Early
// and late fractions say little about the rest, and a short run is over before a guess helps, so both
// give no estimate; a shown estimate only ever shrinks, so the countdown never jumps back up.
namespace ExportRemainingTimeEstimator {

// Fractions of the run outside this open range give no estimate.
inline constexpr double lowestProgress = 0.02;
inline constexpr double highestProgress = 0.95;
// Runs younger than this many seconds give no estimate.
inline constexpr double shortestElapsedSeconds = 15;
// The smallest estimate shown, in seconds.
inline constexpr double shortestEstimateSeconds = 1;

// The seconds left at `now` of a run that began writing at `startedAt` (none: not writing yet) and is
// `progress` of the way through (0...1); `shown` is the estimate on display, if any.
std::optional<double> estimatedRemaining(std::optional<double> startedAt, double now, double progress,
    std::optional<double> shown);

}

}
