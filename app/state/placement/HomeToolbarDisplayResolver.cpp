#include "app/state/placement/HomeToolbarDisplayResolver.h"

namespace kestrovane::HomeToolbarDisplayResolver {

std::optional<DisplayScreen> fallbackScreen(const std::optional<DisplayScreen>& mainScreen, const std::vector<DisplayScreen>& screens)
{
    if (mainScreen)
        return mainScreen;
    if (screens.empty())
        return std::nullopt;
    return screens.front();
}

std::optional<DisplayScreen> screen(const std::optional<DisplayScreen>& windowScreen, const std::optional<DisplayScreen>& mouseScreen,
    const std::optional<DisplayScreen>& fallbackScreen)
{
    if (windowScreen)
        return windowScreen;
    if (mouseScreen)
        return mouseScreen;
    return fallbackScreen;
}

}
