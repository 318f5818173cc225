#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "platform/geometry/Rect.h"

#include <optional>
#include <vector>

namespace kestrovane {

class DefaultsReading;
class UserDefaults;

// The last confirmed capture area, kept in the preferences, and the area the next area selection opens
// with. Bottom-left global points. Stateless.
struct AreaSelectionMemory {
    using Screen = ScreenCoordinateHelpers::Screen;

    static constexpr const char* minXKey = "areaSelection.last.minX";
    static constexpr const char* minYKey = "areaSelection.last.minY";
    static constexpr const char* widthKey = "areaSelection.last.width";
    static constexpr const char* heightKey = "areaSelection.last.height";
    static constexpr const char* displayIDKey = "areaSelection.last.displayID";

    // An area narrower or lower than this is neither remembered nor restored, and a restored area is
    // at least this large unless its screen is smaller.
    static constexpr double smallestRememberedSide = 80;

    struct Selection {
        Rect rect;
        Screen screen;

        bool operator==(const Selection&) const = default;
    };

    // The remembered area on its display; when that display is gone, on the screen holding its centre
    // (else the main screen), moved and limited into that screen's frame. Without a usable record, a
    // default area centred on the preferred screen, else the main one. None only without screens.
    static std::optional<Selection> initialSelection(const std::optional<Screen>& preferredScreen, const DefaultsReading&,
        const std::vector<Screen>& screens);

    // Remembers the standardised area when it is at least 80 × 80 points, with the screen's display;
    // without a screen the display stored before stays. Throws what the preferences throw when their
    // file cannot be written (the values are then kept in memory).
    static void save(const Rect&, const std::optional<Screen>&, UserDefaults&);

    // The area a selection opens with on a screen without a record: about three fifths of the
    // screen, centred, with margins of 8 % (at most 120 points at the sides and 100 at the top and bottom).
    static Rect defaultRect(const Rect& screenFrame);
};

}
