#pragma once

#include "app/editor/screenshot/RecognizedTextLineLayout.h"
#include "platform/geometry/Size.h"

#include <vector>

namespace kestrovane {

// Lays the recognised lines out on a canvas of the given size (points, origin top-left) for the text
// selection: lines and their fragments in reading order (the model's own display order), each fragment
// box mapped onto the canvas and grown by 1 point, fragments numbered across all lines. Lines left
// without a fragment are left out, and so are fragments whose box is not finite. The same lines at
// another size keep every line order and offset.
namespace RecognizedTextLineLayoutBuilder {

// How far a fragment's rectangle reaches past its recognised box on every side.
inline constexpr double fragmentGrowth = 1;
// How far a line's hit rectangle reaches past its text, sideways and up and down.
inline constexpr double horizontalHitMargin = 10;
inline constexpr double verticalHitMargin = 6;

std::vector<RecognizedTextLineLayout> build(const std::vector<RecognizedTextLine>&, const Size& canvasSize);

}

}
