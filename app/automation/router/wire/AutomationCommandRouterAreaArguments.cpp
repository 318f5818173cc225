#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

bool hasAreaArgument(const nlohmann::json& object)
{
    // Any non-null "area" names an area, usable or not, so that a capture request naming an area
    // and a window is refused as naming two targets rather than read as the window alone.
    if (hasValue(object, "area"))
        return true;
    for (const auto* key : { "x", "y", "w", "h", "width", "height" }) {
        if (hasValue(object, key))
            return true;
    }
    return false;
}

std::optional<AutomationRectInfo> areaRect(const nlohmann::json& object)
{
    // A nested object is read alone: top-level keys never complete an incomplete nested area.
    const auto* nested = member(object, "area");
    const auto& source = nested && nested->is_object() ? *nested : object;
    const auto x = number(source, "x");
    const auto y = number(source, "y");
    auto width = number(source, "w");
    if (!width)
        width = number(source, "width");
    auto height = number(source, "h");
    if (!height)
        height = number(source, "height");
    if (!x || !y || !width || !height)
        return std::nullopt;
    // Sign, size and finiteness are the capture conversion's to judge.
    return AutomationRectInfo { *x, *y, *width, *height };
}

}
