#pragma once

#include <optional>
#include <string>

namespace kestrovane {

// One mark of the timeline ruler: a time within the timeline, its x within the content, and for major
// marks the time label.
struct TimelineRulerTick {
    enum class Kind { minor, major, endpoint };

    double time = 0;
    double x = 0;
    Kind kind = Kind::minor;
    std::optional<std::string> label;

    bool operator==(const TimelineRulerTick&) const = default;
};

}
