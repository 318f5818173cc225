#include "app/state/placement/FloatingWindowReposition.h"

namespace kestrovane::FloatingWindowReposition {

namespace {

// Whether the two share some area. Rect::intersects also counts rectangles that only touch.
bool overlaps(const Rect& left, const Rect& right)
{
    return left.minX() < right.maxX() && right.minX() < left.maxX() && left.minY() < right.maxY() && right.minY() < left.maxY();
}

}

std::optional<Rect> snapTargetFrame(const Rect& currentFrame, const std::vector<ScreenInfo>& screens)
{
    if (screens.empty())
        return std::nullopt;
    for (const auto& screen : screens) {
        if (overlaps(screen.frame, currentFrame))
            return std::nullopt;
    }
    const Rect& target = screens.front().visibleFrame;
    const Rect frame = currentFrame.standardized();
    return Rect { target.midX() - frame.width / 2, target.midY() - frame.height / 2, frame.width, frame.height };
}

std::optional<Rect> snapTargetFrame(const Rect& currentFrame, const std::vector<DisplayScreen>& screens)
{
    std::vector<ScreenInfo> infos;
    infos.reserve(screens.size());
    for (const auto& screen : screens)
        infos.push_back({ screen.frame, screen.visibleFrame });
    return snapTargetFrame(currentFrame, infos);
}

}
