#include "app/capture/input/CursorGeometryTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

bool isValid(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height) && rect.width > 0
        && rect.height > 0;
}

}

CursorGeometryTimeline::CursorGeometryTimeline(const Rect& recordingRect)
    : m_latestUpdateHostTime(-std::numeric_limits<double>::infinity())
{
    if (isValid(recordingRect))
        m_changes.push_back({ -std::numeric_limits<double>::infinity(), recordingRect });
}

bool CursorGeometryTimeline::update(const Rect& recordingRect, double at)
{
    if (!isValid(recordingRect) || !std::isfinite(at) || at < m_latestUpdateHostTime)
        return false;
    m_latestUpdateHostTime = at;
    if (!m_changes.empty() && m_changes.back().rect == recordingRect)
        return false;
    if (!m_changes.empty() && m_changes.back().hostTime == at)
        m_changes.pop_back();
    m_changes.push_back({ at, recordingRect });
    return true;
}

std::optional<Point> CursorGeometryTimeline::normalizedPoint(const Point& point, double at) const
{
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(at) || m_changes.empty())
        return std::nullopt;
    // Samples arrive in time order, so the latest change is the usual answer without a search.
    const Change* change = &m_changes.back();
    if (at < change->hostTime) {
        const auto after = std::upper_bound(m_changes.begin(), m_changes.end(), at,
            [](double time, const Change& candidate) { return time < candidate.hostTime; });
        if (after == m_changes.begin())
            return std::nullopt;
        change = &*(after - 1);
    }
    const Point normalized { (point.x - change->rect.minX()) / change->rect.width, (point.y - change->rect.minY()) / change->rect.height };
    if (!std::isfinite(normalized.x) || !std::isfinite(normalized.y))
        return std::nullopt;
    return normalized;
}

}
