#pragma once

#include "app/editor/screenshot/RecognizedTextCaretSnap.h"
#include "app/editor/screenshot/RecognizedTextFragment.h"
#include "app/editor/screenshot/RecognizedTextLineLayout.h"
#include "app/editor/screenshot/RecognizedTextSelectionRange.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <vector>

namespace kestrovane {

// The geometry of selecting recognised text on a screenshot by dragging, as in a text view: the line
// under a point, carets between fragments, the range from an anchor caret to a point, its highlight
// and the fragments it copies. Canvas points, origin top-left, over layouts in reading order (see
// RecognizedTextLineLayoutBuilder). Every operation is a pure linear scan that allocates only its
// result: the annotation canvas calls them on every pointer move and redraw. Where two lines are
// equally good the earlier one wins. A range that does not fit the layouts (a line order past the
// list, an offset past its line's fragments: one that outlived the lines it was made for) is read as
// no range at all.
namespace RecognizedTextSelectionEngine {

// How far a nearby snap reaches sideways past a line's text, and up or down at the least.
inline constexpr double nearbyHorizontalReach = 24;
inline constexpr double nearbyMinimumVerticalReach = 14;
// The vertical reach of a nearby snap as a share of the average line height, when that is more.
inline constexpr double nearbyVerticalReachFactor = 0.75;
// A line between a range's end lines stays in it only when it overlaps their column by a quarter of
// its width, held within these points.
inline constexpr double minimumColumnOverlap = 12;
inline constexpr double maximumColumnOverlap = 28;

// A line found, with its position in the list.
struct LineHit {
    std::size_t order = 0;
    const RecognizedTextLineLayout* layout = nullptr;

    bool operator==(const LineHit&) const = default;
};

// The line under the point: a direct hit, else as far as `snap` reaches. None for no layouts or a point
// that is not a number.
std::optional<LineHit> lineLayout(const Point&, const std::vector<RecognizedTextLineLayout>&, RecognizedTextCaretSnap);
// The line whose hit rectangle holds the point; of several, the one whose text centre is closest in y.
std::optional<LineHit> directLineLayout(const Point&, const std::vector<RecognizedTextLineLayout>&);
// The line whose text centre is closest to y.
std::optional<LineHit> nearestLineLayout(double y, const std::vector<RecognizedTextLineLayout>&);
// The mean height of the lines' text; 0 for none.
double averageLineHeight(const std::vector<RecognizedTextLineLayout>&);

// The caret at x: how many of the line's fragments lie before it, the boundary between two fragments
// being the middle of the gap between them (of their centres when they overlap).
std::size_t caretOffset(const RecognizedTextLineLayout&, double x);
// Where the caret with that many fragments before it stands.
double caretX(std::size_t offset, const RecognizedTextLineLayout&);

// The range from the anchor to the caret under the point (on the line hit, else the first line above
// all text, the last below it, or the nearest); none when that caret is the anchor.
std::optional<RecognizedTextSelectionRange> selectionRange(const RecognizedTextCaretLocation& anchor, const Point&,
    const std::vector<RecognizedTextLineLayout>&);

// The highlight of a range: at most one rectangle for each line it covers, in line order, on the
// line's text band. Lines between the end lines that lie outside their column are not covered.
std::vector<Rect> selectionRects(const RecognizedTextSelectionRange&, const std::vector<RecognizedTextLineLayout>&);
// The model fragments a range covers, in reading order: what copying it copies.
std::vector<RecognizedTextFragment> selectedFragments(const RecognizedTextSelectionRange&, const std::vector<RecognizedTextLineLayout>&);
// The highlight of fragments selected by their ids: one rectangle for each run of consecutive fragments
// of one line, in reading order.
std::vector<Rect> selectionRects(const std::unordered_set<Uuid>& selectedIDs, const std::vector<RecognizedTextLineLayout>&);

}

}
