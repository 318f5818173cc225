#include "app/ui/editor/preview/CoveredRows.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

void CoveredRows::reset(int top, int count)
{
    m_top = top;
    m_spans.assign(static_cast<std::size_t>(std::max(count, 0)), Span {});
}

bool CoveredRows::isEmpty() const
{
    return std::ranges::none_of(m_spans, [](const Span& span) { return span.left < span.right; });
}

void CoveredRows::unite(Span& span, Span with) const
{
    if (with.left >= with.right)
        return;
    if (span.left >= span.right || (with.left <= span.right && span.left <= with.right))
        span = span.left >= span.right ? with : Span { std::min(span.left, with.left), std::max(span.right, with.right) };
    else if (with.right - with.left > span.right - span.left)
        span = with;
}

void CoveredRows::add(const QRect& rect)
{
    const int from = std::max(rect.top(), m_top), to = std::min(rect.bottom() + 1, m_top + static_cast<int>(m_spans.size()));
    for (int y = from; y < to; ++y)
        unite(m_spans[static_cast<std::size_t>(y - m_top)], { rect.left(), rect.right() + 1 });
}

// Each side bounds the pixels on one side of its line: a pixel lies inside when the corner of it
// farthest out does, which for a row is a bound on its columns, as a + b·x ≥ 0 is.
void CoveredRows::addInside(const std::array<QPointF, 4>& outline)
{
    double area = 0;
    for (std::size_t index = 0; index < 4; ++index) {
        const QPointF& from = outline[index];
        const QPointF& to = outline[(index + 1) % 4];
        area += from.x() * to.y() - to.x() * from.y();
    }
    if (!std::isfinite(area) || std::abs(area) < 1)
        return;
    const double turn = area > 0 ? 1 : -1;
    // Kept a little inside, against rounding of the outline's corners.
    constexpr double margin = 1e-3;
    for (std::size_t row = 0; row < m_spans.size(); ++row) {
        const double y = m_top + static_cast<double>(row);
        double from = -1e9, to = 1e9;
        for (std::size_t index = 0; index < 4 && from < to; ++index) {
            const QPointF& p = outline[index];
            const QPointF& q = outline[(index + 1) % 4];
            // Inside where (q − p) × (point − p) has the outline's turn: a·x + b·y + c ≥ 0.
            const double a = -(q.y() - p.y()) * turn, b = (q.x() - p.x()) * turn;
            const double c = -(a * p.x() + b * p.y());
            const double rest = b * y + std::min(b, 0.0) + c + std::min(a, 0.0) - margin * (std::abs(a) + std::abs(b));
            if (a > 0)
                from = std::max(from, std::ceil(-rest / a));
            else if (a < 0)
                to = std::min(to, std::floor(-rest / a) + 1);
            else if (rest < 0)
                to = from;
        }
        if (from < to)
            unite(m_spans[row], { static_cast<int>(from), static_cast<int>(to) });
    }
}

void CoveredRows::intersect(const QRect& rect)
{
    for (std::size_t row = 0; row < m_spans.size(); ++row) {
        Span& span = m_spans[row];
        const int y = m_top + static_cast<int>(row);
        span = y < rect.top() || y > rect.bottom() ? Span {} : Span { std::max(span.left, rect.left()), std::min(span.right, rect.right() + 1) };
    }
}

CoveredRows::Span CoveredRows::spanAt(int y, const QRect& whole) const
{
    const int row = y - m_top;
    if (row < 0 || row >= static_cast<int>(m_spans.size()))
        return {};
    const Span& span = m_spans[static_cast<std::size_t>(row)];
    const Span cut { std::max(span.left, whole.left()), std::min(span.right, whole.right() + 1) };
    return cut.left < cut.right ? cut : Span {};
}

}
