#include "app/editor/screenshot/ScreenshotTextRecognition.h"

#include "app/editor/screenshot/RecognizedTextReadingOrder.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// Recognised boxes of one printed row differ a little in height and baseline; centres closer than this
// (in fractions of the image height) are one row.
constexpr double rowTolerance = 0.015;

// A line between the carets' lines joins the selection only when it overlaps their column by at least
// a quarter of its own width, within these bounds: narrow lines need some overlap, wide ones not much.
constexpr double minimumColumnOverlap = 0.015;
constexpr double maximumColumnOverlap = 0.04;

// Not greater than 0, NaN included, is 0.
double clampedToUnit(double value)
{
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0);
}

// The recognizer's origin is bottom-left, the editor's top-left.
Rect displayBox(const Rect& recognized)
{
    const Rect box = recognized.standardized();
    return { clampedToUnit(box.minX()), clampedToUnit(1 - box.maxY()), clampedToUnit(box.width), clampedToUnit(box.height) };
}

bool onDifferentRows(const Rect& a, const Rect& b) { return std::abs(a.midY() - b.midY()) > rowTolerance; }

bool liesInColumn(const Rect& line, const Rect& column)
{
    const Rect overlap = column.standardized().intersection(line.standardized());
    if (overlap.isEmpty() || !(overlap.width > 0))
        return false;
    const double tolerance = std::clamp(line.standardized().width * 0.25, minimumColumnOverlap, maximumColumnOverlap);
    return overlap.width >= tolerance;
}

}

bool ScreenshotTextRecognition::displayLineOrder(const RecognizedTextLine& a, const RecognizedTextLine& b)
{
    if (onDifferentRows(a.boundingBox, b.boundingBox))
        return a.boundingBox.midY() < b.boundingBox.midY();
    return a.boundingBox.minX() < b.boundingBox.minX();
}

bool ScreenshotTextRecognition::displayReadingOrder(const RecognizedTextFragment& a, const RecognizedTextFragment& b)
{
    if (onDifferentRows(a.boundingBox, b.boundingBox))
        return a.boundingBox.midY() < b.boundingBox.midY();
    if (a.lineIndex == b.lineIndex)
        return a.characterIndex < b.characterIndex;
    return a.boundingBox.minX() < b.boundingBox.minX();
}

RecognizedTextLine ScreenshotTextRecognition::displayTextLine(const RecognizedScreenshotLine& recognized, std::int64_t offset)
{
    RecognizedTextLine line { .id = Uuid::random(), .index = offset, .text = recognized.text,
        .boundingBox = displayBox(recognized.boundingBox), .fragments = {} };
    line.fragments.reserve(recognized.fragments.size());
    for (std::size_t position = 0; position < recognized.fragments.size(); ++position) {
        const auto& fragment = recognized.fragments[position];
        line.fragments.push_back({ .id = Uuid::random(), .lineID = line.id, .lineIndex = offset,
            .characterIndex = static_cast<std::int64_t>(position), .text = fragment.text,
            .boundingBox = displayBox(fragment.boundingBox) });
    }
    return line;
}

std::vector<RecognizedTextFragment> ScreenshotTextRecognition::recognizedTextFragments(const RecognizedTextSelectionRange& range) const
{
    if (range.anchor == range.extent)
        return {};
    auto lines = *m_recognizedTextLines;
    sortInReadingOrder(lines, displayLineOrder);

    const bool anchorFirst = range.anchor.lineOrder < range.extent.lineOrder
        || (range.anchor.lineOrder == range.extent.lineOrder && range.anchor.offset < range.extent.offset);
    const auto& start = anchorFirst ? range.anchor : range.extent;
    const auto& end = anchorFirst ? range.extent : range.anchor;

    // Without both carets' lines there is no column to keep to.
    std::optional<Rect> column;
    if (start.lineOrder < lines.size() && end.lineOrder < lines.size())
        column = lines[start.lineOrder].boundingBox.standardized().united(lines[end.lineOrder].boundingBox.standardized());

    std::vector<RecognizedTextFragment> result;
    for (std::size_t order = 0; order < lines.size(); ++order) {
        if (order < start.lineOrder || order > end.lineOrder)
            continue;
        const bool isStartLine = order == start.lineOrder;
        const bool isEndLine = order == end.lineOrder;
        if (!isStartLine && !isEndLine && column && !liesInColumn(lines[order].boundingBox, *column))
            continue;
        auto fragments = lines[order].fragments;
        sortInReadingOrder(fragments, displayReadingOrder);
        std::size_t from = 0;
        std::size_t to = fragments.size();
        if (isStartLine) {
            from = start.offset;
            if (isEndLine)
                to = end.offset;
        } else if (isEndLine) {
            to = end.offset;
        }
        from = std::min(from, fragments.size());
        to = std::min(to, fragments.size());
        if (from < to)
            result.insert(result.end(), fragments.begin() + static_cast<std::ptrdiff_t>(from),
                fragments.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return result;
}

std::vector<RecognizedTextFragment> ScreenshotTextRecognition::selectedRecognizedTextFragments() const
{
    std::vector<RecognizedTextFragment> selected;
    for (const auto& line : *m_recognizedTextLines) {
        std::copy_if(line.fragments.begin(), line.fragments.end(), std::back_inserter(selected),
            [&](const RecognizedTextFragment& fragment) { return m_recognizedTextSelectedFragmentIDs->contains(fragment.id); });
    }
    sortInReadingOrder(selected, displayReadingOrder);
    if (selected.empty() && m_recognizedTextSelectionRange->has_value())
        return recognizedTextFragments(**m_recognizedTextSelectionRange);
    return selected;
}

void ScreenshotTextRecognition::selectRecognizedTextFragments(const std::vector<RecognizedTextFragment>& fragments)
{
    std::unordered_set<Uuid> identifiers;
    for (const auto& fragment : fragments)
        identifiers.insert(fragment.id);
    m_recognizedTextSelectedFragmentIDs.set(std::move(identifiers));
}

}
