#include "app/capture/geometry/RecordingDisplayResolver.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::RecordingDisplayResolver {

namespace {

// Edges that differ by less than half a point name the same display; a NaN never matches.
bool matches(double a, double b)
{
    return std::fabs(a - b) < 0.5;
}

bool sizeMatches(const Rect& frame, const Rect& rect)
{
    return matches(frame.width, rect.width) && matches(frame.height, rect.height);
}

std::optional<DisplayID> onlyOne(const std::vector<RecordingDisplayCandidate>& candidates, auto predicate)
{
    std::optional<DisplayID> found;
    int count = 0;
    for (const auto& candidate : candidates) {
        if (predicate(candidate.frame)) {
            found = candidate.displayID;
            ++count;
        }
    }
    return count == 1 ? found : std::nullopt;
}

}

std::vector<RecordingDisplayCandidate> candidates(const std::vector<ScreenCoordinateHelpers::Screen>& screens)
{
    std::vector<RecordingDisplayCandidate> list;
    for (const auto& screen : screens)
        list.push_back({ screen.displayID, screen.frame });
    return list;
}

std::optional<DisplayID> includedDisplayID(const CaptureFilterGeometry& filter, std::optional<DisplayID> preferredDisplayID)
{
    if (filter.style != CaptureFilterGeometry::Style::display)
        return std::nullopt;
    const auto& included = filter.includedDisplayIDs;
    if (preferredDisplayID && std::find(included.begin(), included.end(), *preferredDisplayID) != included.end())
        return preferredDisplayID;
    return included.size() == 1 ? std::optional(included.front()) : std::nullopt;
}

std::optional<DisplayID> resolveDisplayID(const Rect& contentRect, std::optional<DisplayID> preferredDisplayID,
    const std::vector<RecordingDisplayCandidate>& candidates)
{
    if (candidates.empty())
        return preferredDisplayID;
    if (preferredDisplayID && std::any_of(candidates.begin(), candidates.end(), [&](const auto& c) { return c.displayID == *preferredDisplayID; }))
        return preferredDisplayID;
    const Rect rect = contentRect.standardized();
    if (auto bySize = onlyOne(candidates, [&](const Rect& frame) { return sizeMatches(frame, rect); }))
        return bySize;
    if (matches(rect.x, 0) && matches(rect.y, 0))
        return std::nullopt;
    return onlyOne(candidates, [&](const Rect& frame) { return matches(frame.x, rect.x) && matches(frame.y, rect.y) && sizeMatches(frame, rect); });
}

std::optional<DisplayID> displayFilterDisplayID(const CaptureFilterGeometry& filter, std::optional<DisplayID> preferredDisplayID,
    const std::vector<RecordingDisplayCandidate>& candidates)
{
    if (auto included = includedDisplayID(filter, preferredDisplayID))
        return included;
    return resolveDisplayID(filter.contentRect, preferredDisplayID, candidates);
}

std::optional<DisplayID> displayID(const Rect& quartzRect, const std::vector<ScreenCoordinateHelpers::Screen>& screens)
{
    const auto candidates = ScreenCoordinateHelpers::cursorReferenceCandidates(screens);
    const Rect cocoa = CursorReferenceDisplayResolver::cocoaRect(quartzRect, candidates, ScreenCoordinateHelpers::primaryScreenHeight(screens));
    return areaDisplayID(cocoa, screens);
}

std::optional<DisplayID> areaDisplayID(const Rect& areaCocoaRect, const std::vector<ScreenCoordinateHelpers::Screen>& screens)
{
    const Point centre { areaCocoaRect.midX(), areaCocoaRect.midY() };
    return ScreenCoordinateHelpers::displayID(ScreenCoordinateHelpers::screenContaining(centre, screens));
}

}
