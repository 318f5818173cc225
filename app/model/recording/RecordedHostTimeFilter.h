#pragma once

#include "app/model/recording/CursorVideoTiming.h"

#include <optional>
#include <utility>
#include <vector>

namespace kestrovane {

// Which host times belong to the kept segments of a salvaged recording, so that pointer samples,
// keystrokes and markers recorded during dropped segments can be left out.
struct RecordedHostTimeFilter {
    double keptStart = 0;
    double keptEnd = 0;
    // The closed host-time span, first to last frame, of each dropped segment in order.
    std::vector<std::pair<double, double>> droppedRanges;

    // A timing is usable when its first and last host times and its duration are finite, first <= last
    // and the duration is not negative.
    static bool isUsable(const CursorVideoSegmentTiming&);
    // Nothing when no kept timing is usable; unusable dropped timings are left out.
    static std::optional<RecordedHostTimeFilter> make(const std::vector<CursorVideoSegmentTiming>& kept,
        const std::vector<CursorVideoSegmentTiming>& dropped);

    // Kept within a microsecond of the kept span, unless strictly inside a dropped range; a time exactly
    // on a dropped range's end is kept.
    bool keeps(double hostTimeSeconds) const;

    bool operator==(const RecordedHostTimeFilter&) const = default;
};

}
