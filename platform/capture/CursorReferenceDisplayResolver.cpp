#include "platform/capture/CursorReferenceDisplayResolver.h"

#include <algorithm>

namespace kestrovane::CursorReferenceDisplayResolver {

namespace {

const CursorReferenceDisplayCandidate* bestMatch(const Rect& rect, const std::vector<CursorReferenceDisplayCandidate>& candidates,
    Rect CursorReferenceDisplayCandidate::*frame)
{
    const CursorReferenceDisplayCandidate* best = nullptr;
    double bestArea = 0;
    for (const auto& candidate : candidates) {
        const double area = overlapArea(rect, candidate.*frame);
        if (!best || area > bestArea) {
            best = &candidate;
            bestArea = area;
        }
    }
    return bestArea > 0 ? best : nullptr;
}

const CursorReferenceDisplayCandidate* find(std::optional<std::uint32_t> displayID, const std::vector<CursorReferenceDisplayCandidate>& candidates)
{
    if (!displayID)
        return nullptr;
    auto found = std::find_if(candidates.begin(), candidates.end(), [&](const auto& c) { return c.displayID == *displayID; });
    return found == candidates.end() ? nullptr : &*found;
}

std::optional<CursorReferenceDisplayCandidate> copied(const CursorReferenceDisplayCandidate* candidate)
{
    return candidate ? std::optional(*candidate) : std::nullopt;
}

}

double overlapArea(const Rect& rect, const Rect& frame)
{
    const Rect overlap = rect.intersection(frame);
    return overlap.isEmpty() ? 0 : overlap.width * overlap.height;
}

std::optional<CursorReferenceDisplayCandidate> candidate(std::optional<std::uint32_t> displayID, const std::vector<CursorReferenceDisplayCandidate>& candidates)
{
    return copied(find(displayID, candidates));
}

std::optional<CursorReferenceDisplayCandidate> bestMatchingCandidate(const Rect& rect, const std::vector<CursorReferenceDisplayCandidate>& candidates,
    Rect CursorReferenceDisplayCandidate::*frame)
{
    return copied(bestMatch(rect, candidates, frame));
}

std::vector<CursorReferenceDisplayCandidate> currentCandidates(const std::string& displayName)
{
    return candidates(X11MonitorList::read(displayName));
}

std::vector<CursorReferenceDisplayCandidate> candidates(const std::vector<X11Monitor>& monitors)
{
    if (monitors.empty())
        return {};
    auto primary = std::find_if(monitors.begin(), monitors.end(), [](const X11Monitor& m) { return m.primary; });
    const Rect& primaryBounds = (primary == monitors.end() ? monitors.front() : *primary).bounds;
    std::vector<CursorReferenceDisplayCandidate> list;
    for (const auto& monitor : monitors) {
        // Root coordinates start at the framebuffer's corner, which need not be the primary display's.
        const Rect b = monitor.bounds.offsetBy(-primaryBounds.x, -primaryBounds.y);
        list.push_back({ static_cast<std::uint32_t>(monitor.outputID), { b.x, primaryBounds.height - b.y - b.height, b.width, b.height }, b, b.height });
    }
    return list;
}

Rect cocoaRect(const Rect& r, const std::vector<CursorReferenceDisplayCandidate>& candidates, double fallbackPrimaryHeight)
{
    if (const auto* c = bestMatch(r, candidates, &CursorReferenceDisplayCandidate::quartzFrame)) {
        return { c->cocoaFrame.minX() + (r.minX() - c->quartzFrame.minX()), c->cocoaFrame.maxY() - (r.minY() - c->quartzFrame.minY()) - r.height, r.width,
            r.height };
    }
    return { r.x, fallbackPrimaryHeight - r.minY() - r.height, r.width, r.height };
}

double referenceDisplayHeight(std::optional<std::uint32_t> displayID, const std::vector<CursorReferenceDisplayCandidate>& candidates, double fallbackHeight)
{
    const auto* c = find(displayID, candidates);
    return c ? c->referenceHeight : fallbackHeight;
}

std::optional<Rect> quartzFrame(std::optional<std::uint32_t> displayID, const std::vector<CursorReferenceDisplayCandidate>& candidates)
{
    const auto* c = find(displayID, candidates);
    return c ? std::optional<Rect>(c->quartzFrame) : std::nullopt;
}

}
