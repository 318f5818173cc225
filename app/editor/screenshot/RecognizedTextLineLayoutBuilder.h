#pragma once

#include "app/editor/screenshot/RecognizedTextLineLayout.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <vector>

namespace kestrovane {

// Lays the recognised lines out on a canvas (points, origin top-left) for the text selection: lines and
// their fragments in reading order (the model's own display order), each fragment box mapped into the
// content rectangle (its origin plus its size times the box's fractions) and grown by 1 point,
// fragments numbered across all lines. Boxes are turned round when inverted; a line whose box is not
// finite, and a fragment whose box is not finite or does not map to finite points, are left out, and
// so is a line left without a fragment. The same lines in another rectangle keep every line order and
// offset.
namespace RecognizedTextLineLayoutBuilder {

// How far a fragment's rectangle reaches past its recognised box on every side.
inline constexpr double fragmentGrowth = 1;
// How far a line's hit rectangle reaches past its text, sideways and up and down.
inline constexpr double horizontalHitMargin = 10;
inline constexpr double verticalHitMargin = 6;

std::vector<RecognizedTextLineLayout> buildWithin(const std::vector<RecognizedTextLine>&, const Rect& contentRect);
// The content filling a canvas of that size from its top-left corner.
std::vector<RecognizedTextLineLayout> build(const std::vector<RecognizedTextLine>&, const Size& canvasSize);

}

}
