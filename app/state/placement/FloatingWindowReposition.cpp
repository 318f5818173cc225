#include "app/state/placement/FloatingWindowReposition.h"

#include "app/state/placement/HomeToolbarPlacement.h"

namespace kestrovane::FloatingWindowReposition {

std::optional<Rect> snapTargetFrame(const Rect& currentFrame, const std::vector<DisplayScreen>& screens)
{
    if (screens.empty())
        return std::nullopt;
    for (const auto& screen : screens) {
        if (screen.frame.intersects(currentFrame))
            return std::nullopt;
    }
    const auto& first = screens.front();
    const Rect target = HomeToolbarPlacement::usableRect(first.visibleFrame, HomeToolbarPlacement::usableRect(first.frame, {}));
    const Rect frame = currentFrame.standardized();
    return Rect { target.midX() - frame.width / 2, target.midY() - frame.height / 2, frame.width, frame.height };
}

}
