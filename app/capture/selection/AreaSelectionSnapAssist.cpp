#include "app/capture/selection/AreaSelectionSnapAssist.h"

#include "platform/capture/WindowListEntry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace kestrovane {

namespace {

using Assist = AreaSelectionSnapAssist;
using Screen = ScreenCoordinateHelpers::Screen;

// The limits of taking a new snap, and the looser ones of keeping the current one.
struct SnapPhase {
    double minimumCoverage;
    double minimumSizeRatio;
    double maximumSizeRatio;
    double centreToleranceFactor;
};

constexpr SnapPhase taking { 0.9, 0.96, 1.04, 1 };
constexpr SnapPhase keeping { 0.78, 0.88, 1.14, 1.12 };

struct EdgeDistances {
    double largest = 0;
    double total = 0;
};

EdgeDistances edgeDistances(const Rect& area, const Rect& window)
{
    const double distances[] = { std::fabs(area.minX() - window.minX()), std::fabs(area.maxX() - window.maxX()),
        std::fabs(area.minY() - window.minY()), std::fabs(area.maxY() - window.maxY()) };
    EdgeDistances result;
    for (const double distance : distances) {
        result.largest = std::max(result.largest, distance);
        result.total += distance;
    }
    return result;
}

bool hasArea(const Rect& rect)
{
    return !rect.isEmpty();
}

// The share of the window's area that the area covers; 0 when they do not overlap.
double coverage(const Rect& area, const Rect& window)
{
    const Rect shared = area.intersection(window);
    if (!hasArea(shared))
        return 0;
    return shared.width * shared.height / std::max(1.0, window.width * window.height);
}

bool hasWindowLikeSize(const Rect& area, const Rect& window, const SnapPhase& phase)
{
    const double widthRatio = area.width / std::max(1.0, window.width);
    const double heightRatio = area.height / std::max(1.0, window.height);
    auto within = [&](double ratio) { return ratio >= phase.minimumSizeRatio && ratio <= phase.maximumSizeRatio; };
    return within(widthRatio) && within(heightRatio);
}

bool shouldSnap(const Rect& area, const Rect& window, const SnapPhase& phase)
{
    if (edgeDistances(area, window).largest <= Assist::edgeMatchDistance)
        return true;
    if (!hasArea(area.intersection(window)))
        return false;
    if (coverage(area, window) < phase.minimumCoverage)
        return false;
    if (!hasWindowLikeSize(area, window, phase))
        return false;
    const double tolerance = std::clamp(0.075 * std::min(window.width, window.height), 16.0, 36.0) * phase.centreToleranceFactor;
    return std::hypot(area.midX() - window.midX(), area.midY() - window.midY()) <= tolerance;
}

bool isLargeEnoughForCandidate(const Rect& rect)
{
    return rect.width >= Assist::minimumCandidateWidth && rect.height >= Assist::minimumCandidateHeight;
}

// The window's frame on the screen that holds most of it (the earlier screen on a tie), turned from
// top-left into bottom-left space against that screen and clipped to it.
std::optional<AreaSelectionSnapCandidate> candidate(const Rect& windowFrame, const std::vector<Screen>& screens)
{
    const Screen* best = nullptr;
    double bestArea = 0;
    for (const auto& screen : screens) {
        const Rect shared = screen.displayBounds.intersection(windowFrame);
        if (!hasArea(shared))
            continue;
        const double area = shared.width * shared.height;
        if (!best || area > bestArea) {
            best = &screen;
            bestArea = area;
        }
    }
    if (!best)
        return std::nullopt;
    const Rect& frame = best->frame;
    const Rect& bounds = best->displayBounds;
    const Rect converted { frame.minX() + (windowFrame.minX() - bounds.minX()), frame.maxY() - (windowFrame.maxY() - bounds.minY()),
        windowFrame.width, windowFrame.height };
    const Rect clipped = converted.intersection(frame).standardized();
    if (!hasArea(clipped) || !isLargeEnoughForCandidate(clipped))
        return std::nullopt;
    return AreaSelectionSnapCandidate { clipped };
}

bool isSnapTarget(const WindowListEntry& window, std::int64_t ownProcessID, const std::set<std::uint32_t>& ownWindowIDs)
{
    if (window.belongsTo(ownProcessID, ownWindowIDs))
        return false;
    if (window.layer && *window.layer != 0)
        return false;
    return !window.alpha || *window.alpha > Assist::transparentAlpha;
}

}

std::vector<AreaSelectionSnapCandidate> AreaSelectionSnapAssist::windowCandidates(const std::vector<nlohmann::json>& windowList,
    const std::vector<Screen>& screens, std::int64_t ownProcessID, const std::set<std::uint32_t>& ownWindowIDs)
{
    std::vector<AreaSelectionSnapCandidate> candidates;
    for (const auto& entry : windowList) {
        const auto window = WindowListEntry::read(entry);
        if (!isSnapTarget(window, ownProcessID, ownWindowIDs) || !window.bounds)
            continue;
        const Rect frame = window.bounds->standardized();
        if (!frame.isFinite() || !hasArea(frame) || !isLargeEnoughForCandidate(frame))
            continue;
        if (auto found = candidate(frame, screens))
            candidates.push_back(*found);
    }
    return candidates;
}

std::vector<AreaSelectionSnapCandidate> AreaSelectionSnapAssist::windowCandidates(const std::vector<Screen>& screens,
    const std::set<std::uint32_t>& ownWindowIDs, double pointScale)
{
    return windowCandidates(WindowListEntry::onScreenWindows(pointScale), screens, getpid(), ownWindowIDs);
}

std::optional<AreaSelectionSnapCandidate> AreaSelectionSnapAssist::snapCandidate(const Rect& area, const std::vector<AreaSelectionSnapCandidate>& candidates,
    const std::optional<Rect>& screenFrame, const std::optional<AreaSelectionSnapCandidate>& retaining)
{
    const Rect drawn = area.standardized();
    if (!drawn.isFinite() || drawn.width < minimumSnappingWidth || drawn.height < minimumSnappingHeight)
        return std::nullopt;
    auto meetsScreen = [&](const AreaSelectionSnapCandidate& candidate) { return !screenFrame || candidate.rect.intersects(*screenFrame); };

    if (retaining && meetsScreen(*retaining) && shouldSnap(drawn, retaining->rect, keeping))
        return retaining;

    const AreaSelectionSnapCandidate* best = nullptr;
    double bestScore = 0;
    for (const auto& candidate : candidates) {
        if (!meetsScreen(candidate) || !shouldSnap(drawn, candidate.rect, taking))
            continue;
        const double score = edgeDistances(drawn, candidate.rect).total + (1 - coverage(drawn, candidate.rect)) * coverageWeight;
        if (!best || score < bestScore) {
            best = &candidate;
            bestScore = score;
        }
    }
    return best ? std::optional(*best) : std::nullopt;
}

}
