#pragma once

#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <vector>

namespace kestrovane {

// The recording rectangle over host time, so that every pointer sample is normalised to the rectangle
// that was captured when it was taken, also after a later segment moved or resized the capture.
// Rectangles are in top-left-origin display points.
class CursorGeometryTimeline {
public:
    struct Change {
        double hostTime = 0;
        Rect rect;

        bool operator==(const Change&) const = default;
    };

    // The rectangle applies from the beginning of time; an invalid one leaves the timeline empty, so
    // that samples are dropped until a valid update.
    explicit CursorGeometryTimeline(const Rect& recordingRect);

    // Whether a change was added. Non-finite values, an empty rectangle or a time before the latest
    // accepted update are refused; the same rectangle again adds nothing but still moves the latest
    // time on; a second rectangle at the same time replaces the first.
    bool update(const Rect& recordingRect, double at);

    // The point relative to the rectangle in effect at the time: 0 at its left or top edge, 1 at its
    // right or bottom edge, unclamped. None for non-finite input or a time before the first change.
    std::optional<Point> normalizedPoint(const Point&, double at) const;

    const std::vector<Change>& changes() const { return m_changes; }
    double latestUpdateHostTime() const { return m_latestUpdateHostTime; }

private:
    std::vector<Change> m_changes;
    double m_latestUpdateHostTime;
};

}
