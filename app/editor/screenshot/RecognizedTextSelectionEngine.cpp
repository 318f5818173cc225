#include "app/editor/screenshot/RecognizedTextSelectionEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane::RecognizedTextSelectionEngine {

namespace {

using Layouts = std::vector<RecognizedTextLineLayout>;

double centreDistance(const RecognizedTextLineLayout& layout, double y)
{
    return std::fabs(layout.textRect.midY() - y);
}

// Where the caret between two neighbouring fragments stands.
double boundary(const Rect& before, const Rect& after)
{
    if (after.minX() >= before.maxX())
        return (before.maxX() + after.minX()) / 2;
    return (before.midX() + after.midX()) / 2;
}

bool fits(const RecognizedTextCaretLocation& caret, const Layouts& layouts)
{
    return caret.lineOrder < layouts.size() && caret.offset <= layouts[caret.lineOrder].fragments.size();
}

// Whether a line between the end lines lies in their column, overlapping it by enough of its own width.
bool liesInColumn(const Rect& line, const Rect& column)
{
    const Rect overlap = line.intersection(column);
    if (overlap.isEmpty() || !(overlap.width > 0))
        return false;
    return overlap.width >= std::clamp(line.width / 4, minimumColumnOverlap, maximumColumnOverlap);
}

// The part of a line a range covers: fragments [from, to) and, on an end line, the caret's x.
struct CoveredLine {
    const RecognizedTextLineLayout& layout;
    std::size_t from;
    std::size_t to;
    std::optional<std::size_t> startCaret;
    std::optional<std::size_t> endCaret;
};

// Calls `visit` for each line the range covers, in order, with the fragments it covers there; nothing
// for an empty range or one that does not fit the layouts.
template<typename Visit>
void forEachCoveredLine(const RecognizedTextSelectionRange& range, const Layouts& layouts, Visit&& visit)
{
    if (range.anchor == range.extent || !fits(range.anchor, layouts) || !fits(range.extent, layouts))
        return;
    const bool anchorFirst = range.anchor.lineOrder < range.extent.lineOrder
        || (range.anchor.lineOrder == range.extent.lineOrder && range.anchor.offset < range.extent.offset);
    const auto& start = anchorFirst ? range.anchor : range.extent;
    const auto& end = anchorFirst ? range.extent : range.anchor;
    const Rect column = layouts[start.lineOrder].textRect.united(layouts[end.lineOrder].textRect);
    for (std::size_t order = start.lineOrder; order <= end.lineOrder; ++order) {
        const auto& layout = layouts[order];
        const bool isStart = order == start.lineOrder;
        const bool isEnd = order == end.lineOrder;
        if (!isStart && !isEnd && !liesInColumn(layout.textRect, column))
            continue;
        const std::size_t from = isStart ? start.offset : 0;
        const std::size_t to = isEnd ? end.offset : layout.fragments.size();
        if (from >= to)
            continue;
        visit(CoveredLine { layout, from, to, isStart ? std::optional(start.offset) : std::nullopt,
            isEnd ? std::optional(end.offset) : std::nullopt });
    }
}

bool isFinite(const Point& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

}

std::optional<LineHit> directLineLayout(const Point& point, const Layouts& layouts)
{
    std::optional<LineHit> best;
    for (std::size_t order = 0; order < layouts.size(); ++order) {
        const auto& layout = layouts[order];
        if (!layout.hitRect.contains(point))
            continue;
        if (!best || centreDistance(layout, point.y) < centreDistance(*best->layout, point.y))
            best = LineHit { order, &layout };
    }
    return best;
}

std::optional<LineHit> nearestLineLayout(double y, const Layouts& layouts)
{
    if (!std::isfinite(y))
        return std::nullopt;
    std::optional<LineHit> best;
    for (std::size_t order = 0; order < layouts.size(); ++order) {
        if (!best || centreDistance(layouts[order], y) < centreDistance(*best->layout, y))
            best = LineHit { order, &layouts[order] };
    }
    return best;
}

double averageLineHeight(const Layouts& layouts)
{
    if (layouts.empty())
        return 0;
    double total = 0;
    for (const auto& layout : layouts)
        total += layout.textRect.height;
    return total / static_cast<double>(layouts.size());
}

std::optional<LineHit> lineLayout(const Point& point, const Layouts& layouts, RecognizedTextCaretSnap snap)
{
    if (layouts.empty() || !isFinite(point))
        return std::nullopt;
    if (auto direct = directLineLayout(point, layouts))
        return direct;
    switch (snap) {
    case RecognizedTextCaretSnap::none:
        return std::nullopt;
    case RecognizedTextCaretSnap::nearby: {
        const auto nearest = nearestLineLayout(point.y, layouts);
        const Rect& text = nearest->layout->textRect;
        if (point.x < text.minX() - nearbyHorizontalReach || point.x > text.maxX() + nearbyHorizontalReach)
            return std::nullopt;
        const double reach = std::max(nearbyVerticalReachFactor * averageLineHeight(layouts), nearbyMinimumVerticalReach);
        const double distance = point.y < text.minY() ? text.minY() - point.y : point.y > text.maxY() ? point.y - text.maxY() : 0;
        return distance <= reach ? nearest : std::nullopt;
    }
    case RecognizedTextCaretSnap::nearest:
        if (point.y <= layouts.front().textRect.minY())
            return LineHit { 0, &layouts.front() };
        if (point.y >= layouts.back().textRect.maxY())
            return LineHit { layouts.size() - 1, &layouts.back() };
        return nearestLineLayout(point.y, layouts);
    }
    return std::nullopt;
}

std::size_t caretOffset(const RecognizedTextLineLayout& layout, double x)
{
    const auto& fragments = layout.fragments;
    if (fragments.empty() || !std::isfinite(x) || x <= fragments.front().rect.midX())
        return 0;
    for (std::size_t index = 1; index < fragments.size(); ++index) {
        if (x < boundary(fragments[index - 1].rect, fragments[index].rect))
            return index;
    }
    return x < fragments.back().rect.midX() ? fragments.size() - 1 : fragments.size();
}

double caretX(std::size_t offset, const RecognizedTextLineLayout& layout)
{
    const auto& fragments = layout.fragments;
    if (fragments.empty())
        return layout.textRect.minX();
    if (offset < 1)
        return fragments.front().rect.minX();
    if (offset < fragments.size())
        return boundary(fragments[offset - 1].rect, fragments[offset].rect);
    return fragments.back().rect.maxX();
}

std::optional<RecognizedTextSelectionRange> selectionRange(const RecognizedTextCaretLocation& anchor, const Point& point, const Layouts& layouts)
{
    const auto line = lineLayout(point, layouts, RecognizedTextCaretSnap::nearest);
    if (!line)
        return std::nullopt;
    const RecognizedTextCaretLocation extent { line->order, caretOffset(*line->layout, point.x) };
    if (extent == anchor)
        return std::nullopt;
    return RecognizedTextSelectionRange { anchor, extent };
}

std::vector<Rect> selectionRects(const RecognizedTextSelectionRange& range, const Layouts& layouts)
{
    std::vector<Rect> rects;
    forEachCoveredLine(range, layouts, [&](const CoveredLine& covered) {
        const Rect& text = covered.layout.textRect;
        const double left = covered.startCaret ? caretX(*covered.startCaret, covered.layout) : text.minX();
        const double right = covered.endCaret ? caretX(*covered.endCaret, covered.layout) : text.maxX();
        if (right > left)
            rects.push_back({ left, text.minY(), right - left, text.height });
    });
    return rects;
}

std::vector<RecognizedTextFragment> selectedFragments(const RecognizedTextSelectionRange& range, const Layouts& layouts)
{
    std::vector<RecognizedTextFragment> fragments;
    forEachCoveredLine(range, layouts, [&](const CoveredLine& covered) {
        for (std::size_t index = covered.from; index < covered.to; ++index)
            fragments.push_back(covered.layout.fragments[index].fragment);
    });
    return fragments;
}

std::vector<Rect> selectionRects(const std::unordered_set<Uuid>& selectedIDs, const Layouts& layouts)
{
    std::vector<Rect> rects;
    if (selectedIDs.empty())
        return rects;
    const RecognizedTextFragment* last = nullptr;
    for (const auto& layout : layouts) {
        for (const auto& fragmentLayout : layout.fragments) {
            const auto& fragment = fragmentLayout.fragment;
            if (!selectedIDs.contains(fragment.id))
                continue;
            const bool continuesRun = last && fragment.lineID == last->lineID && last->characterIndex < std::numeric_limits<std::int64_t>::max()
                && fragment.characterIndex == last->characterIndex + 1;
            if (continuesRun)
                rects.back() = rects.back().united(fragmentLayout.rect);
            else
                rects.push_back(fragmentLayout.rect.standardized());
            last = &fragment;
        }
    }
    return rects;
}

}
