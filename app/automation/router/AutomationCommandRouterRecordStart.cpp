#include "app/automation/router/AutomationCommandRouterRecordStart.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

constexpr std::uint32_t maximumIdentifier = 4294967295;

RecordStartRejection rejected(std::string_view command, std::string_view sentence)
{
    return { std::string(command) + std::string(sentence) };
}

// Finiteness is asked before any comparison, so that no NaN slips through a comparison that is
// false for it.
bool isUsableWindowArea(const AutomationRectInfo& rect)
{
    for (const auto value : { rect.x, rect.y, rect.width, rect.height }) {
        if (!std::isfinite(value))
            return false;
    }
    return rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0;
}

RecordStartTargetResolution windowTarget(const nlohmann::json& object, std::string_view command)
{
    const auto windowID = identifierNumber(object, "windowId", maximumIdentifier);
    if (!windowID)
        return rejected(command, R"( "windowId" must be a whole window id from record.targets)");
    auto crop = windowCrop(object, command);
    if (auto* refusal = std::get_if<RecordStartRejection>(&crop))
        return std::move(*refusal);
    return RecordStartTarget { RecordStartTarget::Window { *windowID, std::get<std::optional<WindowCaptureCrop>>(crop) } };
}

}

std::string RecordStartTarget::logDescription() const
{
    struct Describe {
        std::string operator()(const Display& display) const { return "display(" + std::to_string(display.displayID) + ")"; }
        std::string operator()(const Window& window) const
        {
            auto text = "window(" + std::to_string(window.windowID);
            if (window.crop)
                text += window.crop->kind == WindowCaptureCrop::Kind::excludeTitleBar ? ", excludeTitleBar" : ", windowArea";
            return text + ")";
        }
        std::string operator()(const Area&) const { return "area"; }
        std::string operator()(const MainDisplay&) const { return "mainDisplay"; }
    };
    return std::visit(Describe {}, value);
}

RecordStartTargetResolution captureTarget(const nlohmann::json& object, std::string_view command)
{
    const bool namesWindow = hasValue(object, "windowId");
    const bool namesDisplay = hasValue(object, "displayId");
    const bool namesArea = hasAreaArgument(object);
    if (int(namesWindow) + int(namesDisplay) + int(namesArea) > 1)
        return rejected(command, R"( accepts at most one of "windowId", "area", or "displayId")");

    // A crop only ever applies to a window, so it is judged before the other targets are read.
    const bool namesWindowArea = hasValue(object, "windowArea");
    const bool namesExcludeTitleBar = hasValue(object, "excludeTitleBar");
    if (namesWindowArea && namesExcludeTitleBar)
        return rejected(command, R"( accepts either "windowArea" or "excludeTitleBar", not both)");
    if (namesWindowArea && !namesWindow)
        return rejected(command, R"( "windowArea" also requires the "windowId" of the window it is inside)");
    if (namesExcludeTitleBar && !namesWindow)
        return rejected(command, R"( "excludeTitleBar" applies only to a "windowId" target)");

    if (namesWindow)
        return windowTarget(object, command);
    if (namesDisplay) {
        const auto displayID = identifierNumber(object, "displayId", maximumIdentifier);
        if (!displayID)
            return rejected(command, R"( "displayId" must be a whole display id from record.targets)");
        return RecordStartTarget { RecordStartTarget::Display { *displayID } };
    }
    if (namesArea) {
        const auto rect = areaRect(object);
        if (!rect)
            return rejected(command, R"( "area" must supply numeric x, y, w and h in global top-left points)");
        // Sign, size and finiteness are the capture conversion's to judge.
        return RecordStartTarget { RecordStartTarget::Area { *rect } };
    }
    return RecordStartTarget { RecordStartTarget::MainDisplay {} };
}

WindowCropResolution windowCrop(const nlohmann::json& object, std::string_view command)
{
    if (hasValue(object, "windowArea")) {
        const auto rect = normalizedRect(object, "windowArea");
        if (!rect)
            return rejected(command, R"( "windowArea" must supply numeric x, y, w and h in points inside the window, origin at its top-left corner)");
        if (!isUsableWindowArea(*rect))
            return rejected(command, R"( "windowArea" must have x and y of 0 or more and a width and height greater than 0)");
        return WindowCaptureCrop::windowArea(Rect { rect->x, rect->y, rect->width, rect->height });
    }
    if (hasValue(object, "excludeTitleBar")) {
        const auto exclude = boolean(object, "excludeTitleBar");
        if (!exclude)
            return rejected(command, R"( "excludeTitleBar" must be a boolean)");
        return *exclude ? std::optional(WindowCaptureCrop::excludeTitleBar()) : std::nullopt;
    }
    return std::optional<WindowCaptureCrop>();
}

RecordStartKeystrokeResolution recordStartKeystrokeOverride(const nlohmann::json& object, bool userPreferenceEnabled)
{
    const auto* value = member(object, "keystrokes");
    if (!value)
        return std::optional<bool>();
    // Only a JSON Boolean: the lenient reader's 0, 1 and words would be a guess at the agent's intent.
    if (!value->is_boolean())
        return RecordStartRejection { R"(record.start "keystrokes" must be a JSON boolean)" };
    const bool records = value->get<bool>();
    if (records && !userPreferenceEnabled)
        return RecordStartRejection {
            R"(record.start "keystrokes": true requires the user to enable Automatically record shortcuts in Kestrovane Settings first)"
        };
    return std::optional(records);
}

}
