#pragma once

#include <QPointF>
#include <QRect>

#include <array>
#include <vector>

namespace kestrovane {

// A part of the device held as one span of whole pixels a row, over a range of rows: what a picture
// drawn next covers opaquely, so that what lies beneath is left out there. A rectangle is such a part,
// and so is the inside of a convex outline, as a card turned in perspective lands on the device, whose
// covered span differs from row to row. Reset to a range no longer than before, it allocates nothing.
class CoveredRows {
public:
    // Nothing covered, over the rows [top, top + count).
    void reset(int top, int count);
    bool isEmpty() const;

    // Each row's span widened by the rectangle's where they overlap or meet; where they lie apart the
    // wider stays, as a row holds one span.
    void add(const QRect&);
    // The pixels that lie wholly inside a convex outline of four corners in turn (either way round).
    void addInside(const std::array<QPointF, 4>& outline);
    // What lies outside the rectangle is covered no more.
    void intersect(const QRect&);

    // The rest of `whole` in rectangles, the rows whose spans are the same together, for `visit(QRect)`.
    template<typename Visit>
    void forEachAround(const QRect& whole, const Visit& visit) const;

private:
    struct Span {
        int left = 0;
        // One past the last pixel; not above `left` when the row covers nothing.
        int right = 0;
        bool operator==(const Span&) const = default;
    };
    void unite(Span& span, Span with) const;
    Span spanAt(int y, const QRect& whole) const;

    int m_top = 0;
    std::vector<Span> m_spans;
};

template<typename Visit>
void CoveredRows::forEachAround(const QRect& whole, const Visit& visit) const
{
    if (whole.isEmpty())
        return;
    int first = whole.top();
    Span run = spanAt(first, whole);
    const auto emit = [&](int last) {
        if (run.left >= run.right) {
            visit(QRect(QPoint(whole.left(), first), QPoint(whole.right(), last)));
            return;
        }
        if (run.left > whole.left())
            visit(QRect(QPoint(whole.left(), first), QPoint(run.left - 1, last)));
        if (run.right <= whole.right())
            visit(QRect(QPoint(run.right, first), QPoint(whole.right(), last)));
    };
    for (int y = whole.top() + 1; y <= whole.bottom(); ++y) {
        const Span span = spanAt(y, whole);
        if (span == run)
            continue;
        emit(y - 1);
        first = y;
        run = span;
    }
    emit(whole.bottom());
}

}
