#pragma once

#include <QImage>

namespace kestrovane {

// The picture of the playhead: a 2-point line from 13 points below its top to its bottom under the
// handle, in the label colour of the dark look with their soft shadows. It reaches 14 points past the
// playhead above and below, where the shadows fall; hovered, the handle's shadow deepens and, unless
// motion is reduced, the handle grows by 1.12 about its top centre. The hover amount runs from 0 (not
// hovered) to 1 (hovered) while the hover animates.
namespace PlayheadCoreView {

inline constexpr double width = 28;
// How far the picture reaches above and below the playhead.
inline constexpr double overhang = 14;
inline constexpr double handleSide = 14;
inline constexpr double lineTop = 13;
inline constexpr double hoverScale = 1.12;

// The handle's scale for the hover amount.
double handleScale(double hoverAmount, bool reducesMotion);
// 28 × (height + 28) points at the pixel ratio.
QImage render(double height, double hoverAmount, bool reducesMotion, double displayScale);

}

}
