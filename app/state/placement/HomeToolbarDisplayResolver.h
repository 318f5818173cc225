#pragma once

#include "app/state/windows/DisplayScreen.h"

#include <optional>
#include <vector>

// Which screen the home toolbar goes on.
namespace kestrovane::HomeToolbarDisplayResolver {

// The main screen, else the first of the screens; none without screens.
std::optional<DisplayScreen> fallbackScreen(const std::optional<DisplayScreen>& mainScreen, const std::vector<DisplayScreen>& screens);

// The screen for the toolbar where it is now: the window's own, else the one under the pointer, else
// the fallback screen.
std::optional<DisplayScreen> screen(const std::optional<DisplayScreen>& windowScreen, const std::optional<DisplayScreen>& mouseScreen,
    const std::optional<DisplayScreen>& fallbackScreen);

}
