#include "app/automation/AppStateAutomation.h"

#include "app/automation/recording/AutomationWindowTargets.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/error/ErrorDescription.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <unistd.h>

namespace kestrovane {

namespace {

using Targets = AutomationRecordingTargets;

template<typename Value>
void fail(const AutomationHandlerCompletion<Value>& completion, std::exception_ptr error)
{
    completion(AutomationHandlerResult<Value>::failure(std::make_exception_ptr(AutomationCommandError::recorder(errorDescription(error)))));
}

std::exception_ptr noRecorder()
{
    return std::make_exception_ptr(AutomationCommandError::recorder("The screen recorder is not available."));
}

Targets::Frame frameOf(const Rect& rect)
{
    const Rect standardized = rect.standardized();
    return { standardized.x, standardized.y, standardized.width, standardized.height };
}

std::optional<double> number(const nlohmann::json& object, const char* key)
{
    const auto member = object.find(key);
    if (member == object.end() || !member->is_number())
        return std::nullopt;
    return member->get<double>();
}

// A whole number from 0 up to the maximum, however the listing stored it.
template<typename Integer>
std::optional<Integer> wholeNumber(const nlohmann::json& object, const char* key, std::int64_t minimum)
{
    const auto member = object.find(key);
    if (member == object.end() || !member->is_number_integer())
        return std::nullopt;
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max()))
            return std::nullopt;
        return static_cast<Integer>(value);
    }
    const auto value = member->get<std::int64_t>();
    if (value < minimum || value > static_cast<std::int64_t>(std::numeric_limits<Integer>::max()))
        return std::nullopt;
    return static_cast<Integer>(value);
}

std::optional<Rect> bounds(const nlohmann::json& window)
{
    const auto member = window.find("bounds");
    if (member == window.end() || !member->is_object())
        return std::nullopt;
    const auto x = number(*member, "X"), y = number(*member, "Y"), width = number(*member, "Width"), height = number(*member, "Height");
    if (!x || !y || !width || !height)
        return std::nullopt;
    return Rect { *x, *y, *width, *height };
}

std::optional<AutomationWindowDescriptor::Owner> owner(const nlohmann::json& window, const X11ShareableContent& content)
{
    const auto name = window.find("owner");
    const auto pid = wholeNumber<std::int32_t>(window, "pid", 1);
    const bool hasName = name != window.end() && name->is_string();
    if (!hasName && !pid)
        return std::nullopt;
    AutomationWindowDescriptor::Owner found;
    if (hasName)
        found.applicationName = name->get<std::string>();
    if (pid) {
        found.processID = *pid;
        for (const auto& application : content.applications) {
            if (application.pid == found.processID)
                found.bundleIdentifier = application.applicationID;
        }
    }
    return found;
}

// Entries without an identifier, a layer or a frame say nothing an agent could record, and are left
// out; a missing owner or title only leaves that part unknown.
std::vector<AutomationWindowDescriptor> descriptors(const X11ShareableContent& content)
{
    std::vector<AutomationWindowDescriptor> windows;
    windows.reserve(content.windows.size());
    for (const auto& window : content.windows) {
        if (!window.is_object())
            continue;
        const auto number = wholeNumber<std::uint32_t>(window, "number", 0);
        const auto layer = wholeNumber<std::int64_t>(window, "layer", std::numeric_limits<std::int64_t>::min());
        const auto frame = bounds(window);
        if (!number || !layer || !frame)
            continue;
        const auto onScreen = window.find("onScreen");
        const auto title = window.find("title");
        windows.push_back({ *number, *layer, onScreen != window.end() && onScreen->is_boolean() && onScreen->get<bool>(),
            *frame, title != window.end() && title->is_string() ? std::optional(title->get<std::string>()) : std::nullopt, owner(window, content) });
    }
    return windows;
}

}

void AppStateAutomation::automationDisplayTargets(AutomationHandlerCompletion<std::vector<Targets::DisplayTarget>> completion)
{
    const auto& recorder = screenRecorder();
    if (!recorder)
        return completion(AutomationHandlerResult<std::vector<Targets::DisplayTarget>>::failure(noRecorder()));
    recorder->getAvailableDisplays([completion = std::move(completion)](auto listed, std::exception_ptr error) {
        if (!listed)
            return fail(completion, error);
        std::vector<Targets::DisplayTarget> displays;
        displays.reserve(listed->size());
        for (const auto& display : *listed)
            displays.push_back({ display.id, display.name, display.isMain, frameOf(display.frame) });
        completion(AutomationHandlerResult<std::vector<Targets::DisplayTarget>>::success(std::move(displays)));
    });
}

void AppStateAutomation::automationWindowTargets(const AutomationTargetFilter& filter, AutomationHandlerCompletion<Targets::WindowListing> completion)
{
    const auto recorder = screenRecorder();
    if (!recorder)
        return completion(AutomationHandlerResult<Targets::WindowListing>::failure(noRecorder()));
    // Desktop and off-screen windows are listed too: the filter, not the listing, decides.
    recorder->fetchShareableContent(false, false, [recorder, filter, completion = std::move(completion)](auto content, std::exception_ptr error) {
        if (!content)
            return fail(completion, error);
        const auto resolve = [&recorder](const Rect& frame) { return recorder->resolveDisplayID(frame); };
        completion(AutomationHandlerResult<Targets::WindowListing>::success(
            kestrovane::automationWindowTargets(descriptors(*content), false, static_cast<std::int32_t>(getpid()), std::string(KestrovaneWindowID::applicationID),
                filter, resolve)));
    });
}

AutomationRectInfo AppStateAutomation::automationCocoaRect(const AutomationRectInfo& topLeft)
{
    const auto& recorder = screenRecorder();
    return automationCocoaRect(topLeft, recorder ? recorder->mainScreenFrameInGlobalNS() : Rect {});
}

AutomationRectInfo AppStateAutomation::automationCocoaRect(const AutomationRectInfo& topLeft, const Rect& mainScreenFrameInGlobalNS)
{
    if (!std::isfinite(topLeft.x) || !std::isfinite(topLeft.y) || !std::isfinite(topLeft.width) || !std::isfinite(topLeft.height))
        throw AutomationCommandError::invalidTarget("area must be a finite rect in global top-left points (x, y, w, h)");
    const Rect area = Rect { topLeft.x, topLeft.y, topLeft.width, topLeft.height }.standardized();
    if (!(area.width > 0) || !(area.height > 0))
        throw AutomationCommandError::invalidTarget("area must have a width and height greater than 0");
    return { area.x, mainScreenFrameInGlobalNS.maxY() - area.maxY(), area.width, area.height };
}

}
