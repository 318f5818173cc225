#include "app/state/windows/WindowSystem.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

std::optional<std::int32_t> WindowSystem::frontmostApplicationPid() const
{
    return std::nullopt;
}

std::optional<Point> WindowSystem::mouseLocation() const
{
    return std::nullopt;
}

bool WindowSystem::isWindowCovered(const AppWindow&) const
{
    return false;
}

std::vector<nlohmann::json> WindowSystem::onScreenWindowList() const
{
    return {};
}

}
