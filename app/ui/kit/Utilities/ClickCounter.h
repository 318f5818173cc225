#pragma once

#include <QPointF>

#include <cstdint>
#include <optional>

namespace kestrovane {

// Counts the presses of one click sequence: a press within the double-click interval of the one before
// and close to it counts on (2 for a double click, 3 for a triple click, and so on); any other starts at
// 1. Qt reports only the second press as a double click; this gives every press its count.
class ClickCounter {
public:
    // The desktop's double-click interval and distance when none are given.
    explicit ClickCounter(std::optional<int> intervalMilliseconds = std::nullopt, std::optional<double> distance = std::nullopt);

    // A press at a global position and the event's timestamp (milliseconds); answers its count.
    int press(QPointF globalPosition, std::uint64_t timestampMilliseconds);
    void reset() { m_count = 0; }

private:
    int m_intervalMilliseconds;
    double m_distance;
    int m_count = 0;
    QPointF m_lastPosition;
    std::uint64_t m_lastTimestamp = 0;
};

}
