#pragma once

#include "app/state/windows/DisplayScreen.h"
#include "platform/geometry/Rect.h"

namespace kestrovane::HomeToolbarPlacement {

// The rectangle when it is finite, not null and not empty; else the fallback.
Rect usableRect(const Rect&, const Rect& fallback);

// How far above the bottom of the visible frame the toolbar sits.
inline constexpr double distanceAboveBottom = 128;

// Where the toolbar goes on the screen: centred across the usable area (the visible frame, else the
// whole frame, else nothing) and 128 points above its bottom, kept inside it as far as it fits; a
// width that is not positive counts as 0.
Rect toolbarFrame(const DisplayScreen&, double width, double height);

}
