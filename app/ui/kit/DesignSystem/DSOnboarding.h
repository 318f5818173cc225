#pragma once

#include "app/ui/kit/DesignSystem/DSAnimation.h"
#include "app/ui/kit/DesignSystem/DSColors.h"

// The welcome window's own tokens: its shell, aurora background, hero glow, glass cards, primary
// button, links and controls, and their motion.
namespace kestrovane::DS::Onboarding {

namespace Colors {
using DS::Colors::black;
using DS::Colors::srgb;
using DS::Colors::white;

inline constexpr RGBAColor shellFill = srgb(0.055, 0.043, 0.035, 0.84);
inline constexpr RGBAColor shellHairlineTop = white(0.34);
inline constexpr RGBAColor shellHairlineBottom = white(0.08);
inline constexpr RGBAColor shellHairline = white(0.14);
inline constexpr RGBAColor shellInnerRim = white(0.08);
inline constexpr RGBAColor shellSheenTop = white(0.11);
inline constexpr RGBAColor shellSheenMid = white(0.025);
inline constexpr RGBAColor shellOuterGlow = srgb(0.824, 0.647, 0.451, 0.18);
inline constexpr RGBAColor shellShadowWarm = srgb(0.157, 0.11, 0.071, 0.54);
inline constexpr RGBAColor shellShadowCopper = srgb(0.678, 0.502, 0.322, 0.24);
inline constexpr RGBAColor cream = srgb(0.965, 0.941, 0.922);
inline constexpr RGBAColor creamHover = srgb(1.0, 0.973, 0.929);
inline constexpr RGBAColor creamLabel = srgb(0.094, 0.067, 0.047);
inline constexpr RGBAColor auroraBaseInner = srgb(0.09, 0.071, 0.055, 0.72);
inline constexpr RGBAColor auroraBaseOuter = srgb(0.026, 0.019, 0.014, 0.85);
inline constexpr RGBAColor auroraHighlightCore = srgb(1.0, 0.824, 0.588);
inline constexpr RGBAColor heroGlowCore = srgb(0.871, 0.682, 0.471);
inline constexpr RGBAColor heroGlowMid = srgb(0.8, 0.584, 0.376);
inline constexpr RGBAColor heroGlowDeep = srgb(0.675, 0.435, 0.275);
inline constexpr RGBAColor heroGlowEdge = srgb(0.439, 0.306, 0.227);
inline constexpr RGBAColor heroGlowCoreMid1 = srgb(0.847, 0.649, 0.439);
inline constexpr RGBAColor heroGlowCoreMid2 = srgb(0.824, 0.617, 0.408);
inline constexpr RGBAColor heroGlowMidDeep1 = srgb(0.758, 0.534, 0.342);
inline constexpr RGBAColor heroGlowMidDeep2 = srgb(0.717, 0.485, 0.309);
inline constexpr RGBAColor heroGlowDeepEdge1 = srgb(0.596, 0.392, 0.259);
inline constexpr RGBAColor heroGlowDeepEdge2 = srgb(0.518, 0.349, 0.243);
inline constexpr RGBAColor auroraStageTop = srgb(0.02, 0.017, 0.014);
inline constexpr RGBAColor auroraStageBottom = srgb(0.072, 0.061, 0.052);
inline constexpr RGBAColor glassCardFillTop = srgb(0.1, 0.092, 0.084);
inline constexpr RGBAColor glassCardFillBottom = srgb(0.08, 0.076, 0.072);
inline constexpr RGBAColor glassCardInsetHighlight = white(0.045);
inline constexpr RGBAColor glassCardEdgeTop = white(0.12);
inline constexpr RGBAColor glassCardEdgeBottom = white(0.015);
inline constexpr RGBAColor glassCardSheenStrong = white(0.035);
inline constexpr RGBAColor primaryButtonInnerHighlight = white(0.55);
inline constexpr RGBAColor primaryButtonHoverAura = srgb(0.92, 0.806, 0.666, 0.28);
inline constexpr RGBAColor primaryButtonHoverSheen = white(0.22);
inline constexpr RGBAColor linkHoverFill = srgb(0.92, 0.806, 0.666, 0.055);
inline constexpr RGBAColor linkHoverGlow = srgb(0.92, 0.806, 0.666, 0.16);
inline constexpr RGBAColor controlHoverFill = srgb(0.92, 0.806, 0.666, 0.06);
inline constexpr RGBAColor controlHoverStroke = srgb(0.92, 0.806, 0.666, 0.145);
inline constexpr RGBAColor controlHoverGlow = srgb(0.92, 0.806, 0.666, 0.13);
inline constexpr RGBAColor scrim = black();
}

namespace Motion {
inline constexpr DSAnimation bloomHero = DSAnimation::bezier(0.18, 0.65, 0.25, 1.0, 1.8);
inline constexpr DSAnimation breathePrimary = DSAnimation::easeInOut(7).repeatingForever();
inline constexpr DSAnimation auroraDrift = DSAnimation::easeInOut(16).repeatingForever();
inline constexpr DSAnimation brandHover = DSAnimation::spring(0.28, 0.78);
inline constexpr DSAnimation shellReveal = DSAnimation::bezier(0.22, 1.0, 0.36, 1.0, 0.68);
inline constexpr DSAnimation stepEnter = DSAnimation::bezier(0.2, 0.7, 0.2, 1.0, 0.5);
inline constexpr DSAnimation stepExit = DSAnimation::easeOut(0.26);
inline constexpr DSAnimation stepHeaderReveal = DSAnimation::bezier(0.22, 1.0, 0.36, 1.0, 0.95);
inline constexpr DSAnimation stepBodyLaneReveal = DSAnimation::bezier(0.22, 1.0, 0.36, 1.0, 0.85).delayed(0.08);
inline constexpr DSAnimation stepActionReveal = DSAnimation::bezier(0.22, 1.0, 0.36, 1.0, 0.85).delayed(0.15);
inline constexpr DSAnimation progressTransition = DSAnimation::bezier(0.22, 0.61, 0.36, 1.0, 0.42);
inline constexpr DSAnimation buttonPress = DSAnimation::easeOut(0.14);
inline constexpr DSAnimation toggleChange = DSAnimation::easeOut(0.22);
inline constexpr DSAnimation iconFloat = DSAnimation::easeInOut(3).repeatingForever();
inline constexpr DSAnimation shortcutFlash = DSAnimation::easeOut(0.36);
inline constexpr DSAnimation shortcutListeningPulse = DSAnimation::easeInOut(1.05).repeatingForever();
}

}
