#include "app/ui/editor/timeline/ZoomTrackHitIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane {

namespace {

double finiteOrZero(double value) { return std::isfinite(value) ? value : 0; }

double nonNegative(double value) { return std::isfinite(value) && value > 0 ? value : 0; }

}

void ZoomTrackHitIndex::configure(std::vector<RenderedZoomSpan> spans, std::optional<Uuid> preferredSpanID, double edgeHitWidth,
    double dragThreshold)
{
    m_preferredSpanID = preferredSpanID;
    m_edgeHitWidth = nonNegative(edgeHitWidth);
    m_dragThreshold = nonNegative(dragThreshold);
    m_entries.clear();
    m_entries.reserve(spans.size());
    for (std::size_t index = 0; index < spans.size(); ++index) {
        RenderedZoomSpan span = std::move(spans[index]);
        span.x = finiteOrZero(span.x);
        span.width = nonNegative(span.width);
        m_entries.push_back({ index, std::move(span), 0 });
    }
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.span.x < b.span.x; });
    double running = -std::numeric_limits<double>::infinity();
    m_preferredEntry.reset();
    for (std::size_t index = 0; index < m_entries.size(); ++index) {
        auto& entry = m_entries[index];
        running = std::max(running, entry.span.x + entry.span.width);
        entry.maxEndThroughIndex = running;
        if (m_preferredSpanID && !m_preferredEntry && entry.span.id == *m_preferredSpanID)
            m_preferredEntry = index;
    }
}

std::optional<RenderedZoomSpan> ZoomTrackHitIndex::spanHit(double x) const
{
    if (m_entries.empty() || !std::isfinite(x))
        return std::nullopt;
    // The count of entries starting at or before x.
    std::size_t lower = 0;
    std::size_t upper = m_entries.size();
    while (lower < upper) {
        const std::size_t middle = (lower + upper) / 2;
        if (x >= m_entries[middle].span.x)
            lower = middle + 1;
        else
            upper = middle;
    }
    const Entry* best = nullptr;
    for (std::size_t index = lower; index-- > 0;) {
        const Entry& entry = m_entries[index];
        if (x > entry.maxEndThroughIndex)
            break;
        if (x <= entry.span.x + entry.span.width && (!best || entry.originalIndex > best->originalIndex))
            best = &entry;
    }
    if (!best)
        return std::nullopt;
    return best->span;
}

std::optional<ZoomTrackHitIndex::HitTarget> ZoomTrackHitIndex::preferredSpanHit(double x) const
{
    if (!m_preferredEntry || !std::isfinite(x))
        return std::nullopt;
    const RenderedZoomSpan& span = m_entries[*m_preferredEntry].span;
    const double e = m_edgeHitWidth;
    const double start = span.x;
    const double end = span.x + span.width;
    const bool nearStart = start - e <= x && x <= start + e;
    const bool nearEnd = end - e <= x && x <= end + e;
    if (nearStart && nearEnd)
        return HitTarget { span, std::abs(x - end) < std::abs(x - start) ? ZoomTrackDragKind::resizeEnd : ZoomTrackDragKind::resizeStart };
    if (nearStart)
        return HitTarget { span, ZoomTrackDragKind::resizeStart };
    if (nearEnd)
        return HitTarget { span, ZoomTrackDragKind::resizeEnd };
    if (start <= x && x <= end)
        return HitTarget { span, ZoomTrackDragKind::move };
    return std::nullopt;
}

ZoomTrackDragKind ZoomTrackHitIndex::kind(const RenderedZoomSpan& span, double x, double edgeHitWidth)
{
    const double local = x - span.x;
    const double width = span.width;
    const double edge = std::min(edgeHitWidth, std::max(width / 2, 1.0));
    if (local <= edge)
        return ZoomTrackDragKind::resizeStart;
    if (local >= width - edge)
        return ZoomTrackDragKind::resizeEnd;
    return ZoomTrackDragKind::move;
}

std::optional<ZoomTrackHitIndex::HitTarget> ZoomTrackHitIndex::hitTarget(double x) const
{
    if (auto preferred = preferredSpanHit(x))
        return preferred;
    if (auto span = spanHit(x))
        return HitTarget { *span, kind(*span, x, m_edgeHitWidth) };
    return std::nullopt;
}

}
