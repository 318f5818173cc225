#pragma once

#include "platform/geometry/Rect.h"

#include <functional>

namespace kestrovane {

// The process's path from the area picker to the panels that outline an area recording on every
// screen: the home toolbar's root view installs both hooks while it is on screen and clears them when
// it goes. The picker calls presentAreaHighlight with the confirmed area (global screen coordinates,
// origin at the bottom left) before the recording publishes it. A call without a hook does nothing.
// Main thread only.
namespace AreaHighlightPresentationBridge {

extern std::function<void(const Rect&)> presentAreaHighlight;
extern std::function<void()> dismissAreaHighlight;

void presentIfInstalled(const Rect&);
void dismissIfInstalled();

}

}
