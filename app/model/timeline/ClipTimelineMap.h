#pragma once

#include "app/model/timeline/Clip.h"

#include <optional>
#include <vector>

namespace kestrovane {

// The clips laid end to end on the display timeline, in the order given (neither sorted nor filtered).
struct ClipTimelineMap {
    struct Entry {
        Clip clip;
        // The display time at which the clip's sourceStart plays.
        double displayStart = 0;

        bool operator==(const Entry&) const = default;
    };

    std::vector<Entry> entries;

    explicit ClipTimelineMap(const std::vector<Clip>& clips);

    // The display time of a source time, from the first clip with sourceStart <= t < sourceEnd; none
    // when no clip keeps that instant (a trimmed-away stretch never reaches the display timeline).
    std::optional<double> displayTime(double sourceTime) const;

    bool operator==(const ClipTimelineMap&) const = default;
};

}
