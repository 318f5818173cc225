#pragma once

#include "app/state/placement/HomeToolbarDisplayIntent.h"
#include "app/state/windows/DisplayScreen.h"
#include "platform/geometry/Rect.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {
class AppWindow;
class WindowSystem;
}

// Which screen the home toolbar goes on. Screen frames are global with the origin at the bottom left;
// window-list bounds and display bounds are in the display space, origin at the primary display's top
// left and y down, and only ever compared with each other.
namespace kestrovane::HomeToolbarDisplayResolver {

using WindowScreen = std::function<std::optional<DisplayScreen>(const AppWindow&)>;

// The window's own screen.
std::optional<DisplayScreen> ownScreen(const AppWindow&);

// The screen the intent names, else the next candidate of its kind, down to the fallback screen:
// - current: the fallback window's, the pointer's;
// - mouse: the pointer's, the fallback window's;
// - activeApplication: the active application's window screen, the pointer's, the fallback window's;
// - window: that window's, the fallback window's, the pointer's;
// - display: the screen with that display identifier, the fallback window's, the pointer's.
// The fallback window counts only when one is given.
std::optional<DisplayScreen> screen(const HomeToolbarDisplayIntent&, const std::shared_ptr<AppWindow>& fallbackWindow, const WindowSystem&,
    const WindowScreen& windowScreen = ownScreen);

// The screen of the front-most window of the application the user works in, when that is another
// application: its first window in the on-screen list that is in the ordinary layer, has an area, is
// not fully transparent and meets a screen. Entries that cannot be read are passed over.
std::optional<DisplayScreen> activeApplicationWindowScreen(const WindowSystem&);

// The main screen, else the first of the screens; none without screens.
std::optional<DisplayScreen> fallbackScreen(const std::optional<DisplayScreen>& mainScreen, const std::vector<DisplayScreen>& screens);

// The screen for the toolbar where it is now: the window's own, else the one under the pointer, else
// the fallback screen.
std::optional<DisplayScreen> screen(const std::optional<DisplayScreen>& windowScreen, const std::optional<DisplayScreen>& mouseScreen,
    const std::optional<DisplayScreen>& fallbackScreen);

// The screen's frame in the display space: flipped about the top of the first screen, the primary.
Rect displayBounds(const DisplayScreen&, const std::vector<DisplayScreen>& screens);

// The screen that shows a window with these display-space bounds: of the screens with a display
// identifier, the one whose display bounds share the largest area with it (the earlier one on a tie),
// else the first whose display bounds hold its centre; none otherwise.
std::optional<DisplayScreen> screenForWindowListFrame(const Rect& bounds, const std::vector<DisplayScreen>& screens);

// A window-list entry's "bounds", standardized: none unless "X", "Y", "Width" and "Height" are all
// numbers, finite, and make a rectangle with an area.
std::optional<Rect> windowFrame(const nlohmann::json& entry);

// A number as a double (whole numbers of any width converted); none for no value or any other kind.
std::optional<double> cgFloatValue(const nlohmann::json* value);

}
