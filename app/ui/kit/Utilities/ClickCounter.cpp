#include "app/ui/kit/Utilities/ClickCounter.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <cmath>

namespace kestrovane {

ClickCounter::ClickCounter(std::optional<int> intervalMilliseconds, std::optional<double> distance)
    : m_intervalMilliseconds(intervalMilliseconds.value_or(QGuiApplication::styleHints()->mouseDoubleClickInterval()))
    , m_distance(distance.value_or(QGuiApplication::styleHints()->mouseDoubleClickDistance()))
{
}

int ClickCounter::press(QPointF globalPosition, std::uint64_t timestampMilliseconds)
{
    const QPointF moved = globalPosition - m_lastPosition;
    const bool continues = m_count > 0 && timestampMilliseconds >= m_lastTimestamp
        && timestampMilliseconds - m_lastTimestamp <= static_cast<std::uint64_t>(m_intervalMilliseconds)
        && std::abs(moved.x()) <= m_distance && std::abs(moved.y()) <= m_distance;
    m_count = continues ? m_count + 1 : 1;
    m_lastPosition = globalPosition;
    m_lastTimestamp = timestampMilliseconds;
    return m_count;
}

}
