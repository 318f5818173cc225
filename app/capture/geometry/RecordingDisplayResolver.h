#pragma once

#include "app/capture/geometry/CaptureFilterGeometry.h"
#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// One connected display, with its frame in global bottom-left points.
struct RecordingDisplayCandidate {
    std::uint32_t displayID = 0;
    Rect frame;

    bool operator==(const RecordingDisplayCandidate&) const = default;
};

// Which display a capture content filter, a window frame or an area records. Pure over the screens
// and candidates given.
namespace RecordingDisplayResolver {

using DisplayID = std::uint32_t;

// The screens' displays, in the desktop's order.
std::vector<RecordingDisplayCandidate> candidates(const std::vector<ScreenCoordinateHelpers::Screen>&);

// For a display filter: the preferred display when the filter includes it, else its only included
// display; none for other filters and when that does not decide.
std::optional<DisplayID> includedDisplayID(const CaptureFilterGeometry& from, std::optional<DisplayID> preferredDisplayID);

// The display whose frame a display filter's content rectangle matches, within half a point on each
// side. The preferred display wins when it is connected, and is returned as given when nothing is
// connected. A size shared by several displays is decided by the origin, unless the rectangle sits at
// (0, 0): a display-local origin, which names no display.
std::optional<DisplayID> resolveDisplayID(const Rect& forDisplayCaptureContentRect, std::optional<DisplayID> preferredDisplayID,
    const std::vector<RecordingDisplayCandidate>& candidates);

// The display of a display filter: its included display, else the one its content rectangle matches.
std::optional<DisplayID> displayFilterDisplayID(const CaptureFilterGeometry&, std::optional<DisplayID> preferredDisplayID,
    const std::vector<RecordingDisplayCandidate>& candidates);

// The display of the screen under the centre of a rectangle in global top-left points.
std::optional<DisplayID> displayID(const Rect& forQuartzRect, const std::vector<ScreenCoordinateHelpers::Screen>&);

// The display of the screen under the centre of an area in global bottom-left points.
std::optional<DisplayID> areaDisplayID(const Rect& areaCocoaRect, const std::vector<ScreenCoordinateHelpers::Screen>&);

}

}
