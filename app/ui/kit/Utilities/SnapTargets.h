#pragma once

#include "app/ui/kit/Utilities/SnapEngine.h"

#include <cstddef>
#include <span>
#include <vector>

namespace kestrovane {

// A set of snap targets gathered once and searched many times: sorted, so that finding the nearest
// target costs a search and not a pass over every target. It answers as SnapEngine::snap over the same
// targets in the order they were given (the nearest strictly within the threshold; of equally near
// ones the first given), and can leave out a run of them by their positions in that order, as a
// dragged item's own ends.
// The targets left out of one search, by their positions in the order given.
struct SnapTargetSkip {
    std::size_t first = 0;
    std::size_t count = 0;
    bool operator==(const SnapTargetSkip&) const = default;
};

class SnapTargets {
public:
    using Skip = SnapTargetSkip;

    SnapTargets() = default;
    explicit SnapTargets(std::span<const double> targetsInOrder);

    SnapEngine::Result snap(double time, double threshold, Skip skip = {}) const;

    bool operator==(const SnapTargets&) const = default;

private:
    struct Entry {
        double value = 0;
        std::size_t position = 0;
        bool operator==(const Entry&) const = default;
    };
    using Iterator = std::vector<Entry>::const_iterator;

    // The first entry holding `value` whose position is not skipped, or the end.
    Iterator firstKeptOf(double value, Skip) const;

    // Finite targets only: one that is no number or infinite never snaps.
    std::vector<Entry> m_entries;
};

}
