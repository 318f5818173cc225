#pragma once

#include "app/ui/kit/DesignSystem/DSAnimation.h"

// The kit's animations, each an immutable value.
namespace kestrovane::DS {

namespace Motion {
inline constexpr DSAnimation floatingReveal = DSAnimation::easeOut(0.18);
inline constexpr DSAnimation press = DSAnimation::spring(0.22, 0.85);
inline constexpr DSAnimation keyCapPop = DSAnimation::spring(0.26, 0.68);
inline constexpr DSAnimation quickFade = DSAnimation::easeOut(0.1);
inline constexpr DSAnimation hover = DSAnimation::easeOut(0.12);
inline constexpr DSAnimation selection = DSAnimation::easeOut(0.15);
inline constexpr DSAnimation canvasTransition = DSAnimation::easeInOut(0.25);
inline constexpr DSAnimation progress = DSAnimation::easeOut(0.3);
inline constexpr DSAnimation feedback = DSAnimation::spring(0.3, 1.0);
inline constexpr DSAnimation panelTransition = DSAnimation::easeInOut(0.15);
inline constexpr DSAnimation sheet = DSAnimation::easeInOut(0.22);
}

namespace Glass::Motion {
inline constexpr DSAnimation hover = DSAnimation::easeOut(0.18);
inline constexpr DSAnimation settle = DSAnimation::easeOut(0.2);
inline constexpr DSAnimation press = DSAnimation::easeOut(0.08);
inline constexpr DSAnimation pop = DSAnimation::spring(0.32, 0.7);
inline constexpr DSAnimation segmentedSlide = DSAnimation::spring(0.28, 0.85);
inline constexpr DSAnimation toggle = DSAnimation::spring(0.3, 0.7);
inline constexpr DSAnimation drag = DSAnimation::spring(0.25, 0.85);
inline constexpr DSAnimation hoverIn = DSAnimation::easeOut(0.14);
inline constexpr DSAnimation hoverOut = DSAnimation::easeOut(0.35);
inline constexpr DSAnimation release = DSAnimation::spring(0.34, 0.72);
inline constexpr DSAnimation birth = DSAnimation::spring(0.38, 0.78);
inline constexpr DSAnimation dissolve = DSAnimation::easeOut(0.16);
inline constexpr DSAnimation detent = DSAnimation::spring(0.18, 0.9);
inline constexpr DSAnimation glide = DSAnimation::spring(0.38, 0.92);
}

}
