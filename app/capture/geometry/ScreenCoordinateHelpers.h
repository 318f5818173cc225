#pragma once

#include "app/capture/geometry/AreaCaptureGeometry.h"
#include "platform/capture/CursorReferenceDisplayResolver.h"
#include "platform/capture/X11MonitorList.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// Screens, display numbers and device pixels for the capture paths. Everything but the listing is a
// pure function of the screens given, in the desktop's order.
struct ScreenCoordinateHelpers {
    using DisplayID = std::uint32_t;

    // One connected screen.
    struct Screen {
        // The RandR output.
        DisplayID displayID = 0;
        // In global bottom-left coordinates (y up), points.
        Rect frame;
        // In global top-left coordinates (y down), points.
        Rect displayBounds;
        // Pixels per point, at least 1.
        double backingScaleFactor = 1;
        // The primary output.
        bool isMain = false;

        bool operator==(const Screen&) const = default;
    };

    struct ResolvedAreaCaptureRect {
        Screen screen;
        DisplayID displayID = 0;
        AreaCaptureGeometry geometry;

        bool operator==(const ResolvedAreaCaptureRect&) const = default;
    };

    // The monitors of a listing in its order, at the desktop's scale (anything below 1, or not a
    // number, counts as 1).
    static std::vector<Screen> screens(const std::vector<X11Monitor>&, double backingScaleFactor);
    // The X display's screens (DISPLAY). X11 itself has no notion of a desktop scale, so the caller
    // that knows it (the application, from its toolkit) passes it in.
    static std::vector<Screen> currentScreens(double backingScaleFactor = 1);
    // The screens as the cursor tracking's display candidates.
    static std::vector<CursorReferenceDisplayCandidate> cursorReferenceCandidates(const std::vector<Screen>&);
    // The height the bottom-left space is flipped against: the main screen's, else the first's, 0 without screens.
    static double primaryScreenHeight(const std::vector<Screen>&);

    // The frame of the main display's screen, else of the first screen; without screens, the union of
    // all screen frames, which is then empty. Global bottom-left points.
    static Rect mainScreenFrameInGlobalNS(const std::vector<Screen>&);
    // The union of the screen frames, global bottom-left points; when that has no area, the main
    // screen's frame; the zero rectangle without screens.
    static Rect desktopFrameInGlobalNS(const std::vector<Screen>&);

    // The primary output's screen, else the first; none without screens.
    static std::optional<Screen> mainScreen(const std::vector<Screen>&);
    static std::optional<DisplayID> displayID(const std::optional<Screen>&);
    // The first screen whose frame holds the bottom-left point, else the main screen, else the first;
    // none only without screens.
    static std::optional<Screen> screenContaining(const Point&, const std::vector<Screen>&);
    static std::optional<Screen> screen(DisplayID, const std::vector<Screen>&);
    // The screen sharing the largest area with the standardised rectangle, the first one on a tie; the
    // preferred display's screen instead when its area is exactly as large. Without any overlap, the
    // screen of the rectangle's centre.
    static std::optional<Screen> screenForSelectionRect(const Rect&, std::optional<DisplayID> preferredDisplayID, const std::vector<Screen>&);

    // The smallest rectangle on the pixel grid of `scale` pixels per point that covers the standardised
    // rectangle; for a scale that is not finite and above 0, the standardised rectangle itself.
    static Rect pixelAlignedRect(const Rect&, double scale);

    // A bottom-left area on the screen of its selection, aligned to that screen's pixels and expressed
    // relative to its display; none without a screen. Nothing is clamped to the screen: an area reaching
    // past an edge keeps its size.
    static std::optional<ResolvedAreaCaptureRect> resolvedAreaCaptureRect(const Rect&, std::optional<DisplayID> preferredDisplayID,
        const std::vector<Screen>&);

    // The standardised top-left rectangle as the screenshot tool's area argument, "x,y,width,height".
    // A value within a thousandth of a whole number is written as that number, any other with at most
    // two decimals; the decimal point is "." whatever the process's locale, since a comma would split
    // the fields. None for a rectangle holding a value that is not finite, which no capture can take.
    static std::optional<std::string> screencaptureRectArgument(const Rect& quartzRect);
};

}
