#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/selection/AreaSelectionSnapCandidate.h"
#include "platform/geometry/Rect.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kestrovane {

// Decides whether an area being drawn snaps onto a window: a strict test for taking a window, a looser
// one for keeping the window already taken, so that the snap does not flicker while the pointer
// wanders a little. Stateless.
struct AreaSelectionSnapAssist {
    using Screen = ScreenCoordinateHelpers::Screen;

    // Window frames smaller than this (on their screen) are no snap targets.
    static constexpr double minimumCandidateWidth = 90;
    static constexpr double minimumCandidateHeight = 56;
    // Windows this transparent or more are no snap targets.
    static constexpr double transparentAlpha = 0.05;
    // A drawn area smaller than this never snaps.
    static constexpr double minimumSnappingWidth = 50;
    static constexpr double minimumSnappingHeight = 36;
    // An area whose every edge lies this close to a window's snaps at once.
    static constexpr double edgeMatchDistance = 8;
    // The ranking's penalty for an area that covers none of the window.
    static constexpr double coverageWeight = 100;

    // The frames of the listed windows an area may snap to, front-most first, in bottom-left global
    // points: each clipped to the screen that holds most of it. Left out: the application's own windows
    // (those of the given process, and the given X windows whatever process the list names), windows
    // off the normal layer, nearly transparent windows, and frames that are unreadable or, on their
    // screen, too small. `windowList` holds X11ShareableContent's entries, front to back, in top-left
    // points.
    static std::vector<AreaSelectionSnapCandidate> windowCandidates(const std::vector<nlohmann::json>& windowList, const std::vector<Screen>& screens,
        std::int64_t ownProcessID, const std::set<std::uint32_t>& ownWindowIDs = {});
    // The same for the X display's on-screen windows and this process, the list read at that many pixels
    // per point (the scale the screens were made with). None when the display cannot be reached.
    static std::vector<AreaSelectionSnapCandidate> windowCandidates(const std::vector<Screen>& screens, const std::set<std::uint32_t>& ownWindowIDs,
        double pointScale = 1);

    // The candidate the drawn area snaps to, or none. The candidate snapped to at the previous update is
    // kept while it passes the looser test (and meets the screen's frame, when one is given); otherwise
    // the candidates meeting the screen's frame (all of them without one) that pass the strict test are
    // ranked by their edge distances plus the share of the window left uncovered, the front-most winning
    // a tie.
    static std::optional<AreaSelectionSnapCandidate> snapCandidate(const Rect& area, const std::vector<AreaSelectionSnapCandidate>& candidates,
        const std::optional<Rect>& screenFrame, const std::optional<AreaSelectionSnapCandidate>& retaining);
};

}
