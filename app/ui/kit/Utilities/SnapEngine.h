#pragma once

#include <optional>
#include <span>

// Snapping a dragged time to the nearest of a set of target times, when it lies close enough. One
// pass over the targets in their order, no allocation and no sorting, so it can run on every drag
// event.
namespace kestrovane::SnapEngine {

struct Result {
    // The target snapped to, or the time unchanged.
    double time = 0;
    std::optional<double> snappedTarget;

    bool operator==(const Result&) const = default;
};

// The nearest target strictly closer than the threshold; of equally near ones the first wins. A
// threshold of 0 or less, a time that is no number, and targets that are not finite never snap.
Result snap(double time, std::span<const double> targets, double threshold);

}
