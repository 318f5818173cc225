#pragma once

#include "app/ui/kit/DesignSystem/DSColors.h"

// The surface tokens of the kit's controls, each an immutable colour: overlays, the panel shadow and
// the layered glass of cards, wells, toggles, sliders, bubbles, menus, floating bars, tracks, capture
// overlays and panels. "Glass" is a tinted plate: nothing behind a window is blurred.
namespace kestrovane::DS {

namespace Overlay {
inline constexpr RGBAColor light = Colors::black(0.3);
inline constexpr RGBAColor medium = Colors::black(0.5);
inline constexpr RGBAColor heavy = Colors::black(0.7);
inline constexpr RGBAColor hover = Colors::white(0.12);
inline constexpr RGBAColor scrim = Colors::black(0.52);
}

namespace Shadow {
inline constexpr RGBAColor panelColor = Colors::black(0.1);
}

namespace Glass {

namespace Surface {
inline constexpr RGBAColor topHighlight = Colors::white(0.16);
inline constexpr RGBAColor bottomShadow = Colors::black(0.22);
inline constexpr RGBAColor activeBorder = Colors::white(0.85);
inline constexpr RGBAColor activeFill = Colors::white(0.1);
inline constexpr RGBAColor activeGlow = Colors::white(0.18);
}

// The thin material under bars, tracks, panels and buttons, as a plate: a faint light film.
inline constexpr RGBAColor ultraThinMaterial = Colors::white(14 / 255.0);

inline constexpr RGBAColor cardFill = Colors::white(0.05);
inline constexpr RGBAColor cardFillHover = Colors::white(0.08);
inline constexpr RGBAColor cardStroke = Colors::white(0.09);
inline constexpr RGBAColor wellFill = Colors::black(0.26);
inline constexpr RGBAColor segmentedThumbStroke = Colors::white(0.06);
inline constexpr RGBAColor toggleOffFill = Colors::black(0.4);
inline constexpr RGBAColor toggleTrackStroke = Colors::black(0.5);
inline constexpr RGBAColor sliderProgressStart = Colors::white(0);
inline constexpr RGBAColor sliderProgressMid = Colors::white(0.04);
inline constexpr RGBAColor sliderProgressEnd = Colors::white(0.1);
inline constexpr RGBAColor sliderActiveProgressStart = Colors::withOpacity(Surface::activeBorder, 0);
inline constexpr RGBAColor sliderActiveProgressMid = Colors::withOpacity(Surface::activeBorder, 0.05);
inline constexpr RGBAColor sliderActiveProgressEnd = Colors::withOpacity(Surface::activeBorder, 0.18);
inline constexpr RGBAColor sliderTickOff = Colors::white(0.13);
inline constexpr RGBAColor sliderTickOn = Colors::withOpacity(Surface::activeBorder, 0.55);
inline constexpr RGBAColor bubbleStroke = Colors::white(0.12);
inline constexpr RGBAColor bubbleFill = Colors::srgb(0.08, 0.08, 0.09, 0.92);
inline constexpr RGBAColor bubbleShadow = Colors::black(0.4);
inline constexpr RGBAColor sliderHandleFill = Colors::white();
inline constexpr RGBAColor sliderHandleShadow = Colors::black(0.4);
inline constexpr RGBAColor controlInsetShadow = Colors::black(0.4);
inline constexpr RGBAColor controlThumbTop = Colors::white();
inline constexpr RGBAColor controlThumbBottom = Colors::grey(0.91);
inline constexpr RGBAColor menuBackground = Colors::srgb(0.105, 0.105, 0.108);
inline constexpr RGBAColor menuSheenStrong = Colors::white(0.06);
inline constexpr RGBAColor menuSheenFade = Colors::white(0);
inline constexpr RGBAColor menuEdgeTop = Colors::white(0.18);
inline constexpr RGBAColor menuEdgeMid = Colors::white(0.04);
inline constexpr RGBAColor menuEdgeBottom = Colors::black(0.3);
inline constexpr RGBAColor menuOuterHairline = Colors::white(0.1);
inline constexpr RGBAColor menuShadow = Colors::black(0.5);
inline constexpr RGBAColor menuDivider = Colors::white(0.04);
inline constexpr RGBAColor menuRowHover = Colors::white(0.07);
inline constexpr RGBAColor presetCardEdge = Colors::black(0.25);
inline constexpr RGBAColor presetCardScreenShadow = Colors::black(0.25);
inline constexpr RGBAColor presetScreenClean = Colors::grey(0.96);
inline constexpr RGBAColor borderTileInner = Colors::grey(0.22);
inline constexpr RGBAColor imageSwatchEdge = Colors::white(0.1);

namespace Floating {
inline constexpr RGBAColor standardTint = Colors::srgb(19 / 255.0, 19 / 255.0, 19 / 255.0, 0.62);
inline constexpr RGBAColor captureTint = Colors::srgb(17 / 255.0, 17 / 255.0, 17 / 255.0, 0.82);
inline constexpr RGBAColor strongTint = Colors::srgb(13 / 255.0, 13 / 255.0, 13 / 255.0, 0.9);
inline constexpr RGBAColor edgeStroke = Colors::white(0.18);
inline constexpr RGBAColor controlRestFill = Colors::clear;
inline constexpr RGBAColor controlFill = Colors::white(0.08);
inline constexpr RGBAColor controlFillHover = Colors::white(0.13);
inline constexpr RGBAColor controlFillHoverQuiet = Colors::white(0.06);
// System red at 0.78 and 0.88.
RGBAColor destructiveFill();
RGBAColor destructiveFillHover();
inline constexpr RGBAColor contrastUnderlay = Colors::black(0.42);
}

namespace Track {
inline constexpr RGBAColor tint = Colors::srgb(18 / 255.0, 18 / 255.0, 17 / 255.0, 0.76);
inline constexpr RGBAColor fill = Colors::white(0.028);
inline constexpr RGBAColor fillHover = Colors::white(0.05);
inline constexpr RGBAColor sheen = Colors::white(0.035);
inline constexpr RGBAColor edgeStroke = Colors::white(0.075);
inline constexpr RGBAColor innerShadow = Colors::black(0.16);
}

namespace Capture {
namespace detail {
// The base of the window-hover colours; not a token of its own.
inline constexpr RGBAColor windowHoverSelectionAccent = Colors::srgb(0.58, 0.7, 0.86);
}
inline constexpr RGBAColor scrim = Colors::black(0.28);
inline constexpr RGBAColor windowHoverSelectionFill = Colors::black(0.38);
inline constexpr RGBAColor windowHoverSelectionTint = Colors::withOpacity(detail::windowHoverSelectionAccent, 0.18);
inline constexpr RGBAColor windowHoverSelectionGlow = Colors::withOpacity(detail::windowHoverSelectionAccent, 0.32);
inline constexpr RGBAColor selectionOuterStroke = Colors::black(0.55);
inline constexpr RGBAColor selectionBorder = Colors::white(0.92);
inline constexpr RGBAColor gridStroke = Colors::white(0.18);
inline constexpr RGBAColor handleFill = Colors::white(0.88);
}

namespace Panel {
inline constexpr RGBAColor baseFill = Colors::srgb(17 / 255.0, 17 / 255.0, 17 / 255.0, 0.68);
inline constexpr RGBAColor topSheenStrong = Colors::white(0.1);
inline constexpr RGBAColor topSheenFade = Colors::white(0.01);
inline constexpr RGBAColor outerHairline = Colors::white(0.09);
inline constexpr RGBAColor edgeStrokeTop = Colors::white(0.22);
inline constexpr RGBAColor edgeStrokeMid = Colors::white(0.04);
inline constexpr RGBAColor edgeStrokeBottom = Colors::white(0.06);
inline constexpr RGBAColor innerDark = Colors::black(0.15);
inline constexpr RGBAColor bottomWash = Colors::white(0.035);
inline constexpr RGBAColor dropShadowAmbient = Colors::black(0.25);
inline constexpr RGBAColor dropShadowFloor = Colors::black(0.55);
}

}

}
