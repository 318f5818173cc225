#pragma once

#include "app/state/windows/DisplayScreen.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <vector>

namespace kestrovane::FloatingWindowReposition {

// Where a floating window stranded off every screen goes back to: none while the frame still meets
// some screen's frame; otherwise the frame of the same size centred on the first screen's visible
// frame. None without screens.
std::optional<Rect> snapTargetFrame(const Rect& currentFrame, const std::vector<DisplayScreen>& screens);

}
