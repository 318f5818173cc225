#pragma once

#include <optional>
#include <vector>

namespace kestrovane {

// Where the dropped segments of a recording lay on its timeline: seconds from the start of the first
// segment, with the segments laid end to end.
struct RecordingTimelineCut {
    struct Span {
        double start = 0;
        double end = 0;
        bool operator==(const Span&) const = default;
    };
    struct Segment {
        bool isDropped = false;
        std::optional<double> durationSeconds;
    };

    std::vector<Span> droppedSpans;
    double keptDuration = 0;
    bool endsWithDroppedSegment = false;

    RecordingTimelineCut() = default;
    // An absent, negative or not-a-number duration counts as 0; a dropped segment still leaves its span.
    explicit RecordingTimelineCut(const std::vector<Segment>& segments);

    bool operator==(const RecordingTimelineCut&) const = default;
};

}
