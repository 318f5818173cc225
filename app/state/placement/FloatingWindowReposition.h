#pragma once

#include "app/state/windows/DisplayScreen.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane::FloatingWindowReposition {

// One screen's frame and visible frame, global with the origin at the bottom left.
struct ScreenInfo {
    Rect frame;
    Rect visibleFrame;

    bool operator==(const ScreenInfo&) const = default;
};

struct ScreenWithID {
    std::uint32_t displayID = 0;
    ScreenInfo info;

    bool operator==(const ScreenWithID&) const = default;
};

// Where a floating window stranded off every screen goes back to: none while the frame overlaps some
// screen's frame (a shared edge alone is no overlap); otherwise the frame of the same size centred on
// the first screen's visible frame. None without screens.
std::optional<Rect> snapTargetFrame(const Rect& currentFrame, const std::vector<ScreenInfo>& screens);
// The same over the screens as the window system lists them.
std::optional<Rect> snapTargetFrame(const Rect& currentFrame, const std::vector<DisplayScreen>& screens);

}
