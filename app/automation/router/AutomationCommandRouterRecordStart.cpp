#include "app/automation/router/AutomationCommandRouterRecordStart.h"
#include "app/automation/router/wire/AutomationCommandRouterCommandSteps.h"

#include "app/model/project/AppPreferences.h"
#include "platform/capture/CaptureWindowProbe.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/exec/Clock.h"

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

namespace {

using Status = AutomationRecordingStatus;
using StatusCompletion = AutomationHandlerCompletion<Status>;

nlohmann::json rectFields(const Rect& rect)
{
    return { { "x", rect.minX() }, { "y", rect.minY() }, { "width", rect.width }, { "height", rect.height } };
}

// What an unset preference means is the preferences' own default; without any preferences to read,
// a recording may not be told to capture shortcuts.
bool userRecordsKeystrokes(AutomationCommandHandlers& handlers)
{
    const auto preferences = handlers.automationPreferences();
    return preferences && AppPreferences::recordsKeystrokes(*preferences);
}

void startMainDisplayRecording(std::optional<bool> recordsKeystrokesOverride, AutomationCommandHandlers& handlers, StatusCompletion completion)
{
    using Displays = std::vector<AutomationRecordingTargets::DisplayTarget>;
    handlers.automationDisplayTargets([&handlers, recordsKeystrokesOverride, completion = std::move(completion)](AutomationHandlerResult<Displays> listed) {
        std::optional<std::uint32_t> mainDisplayID;
        try {
            for (const auto& display : listed.take()) {
                if (display.isMain)
                    mainDisplayID = display.id;
            }
            if (!mainDisplayID)
                throw AutomationCommandError::recorder("no main display to record");
        } catch (...) {
            return completion(AutomationHandlerResult<Status>::failure(std::current_exception()));
        }
        handlers.automationStartDisplayRecording(*mainDisplayID, recordsKeystrokesOverride, completion);
    });
}

std::string startedReply(const RecordStartTarget& target, const Status& status, AutomationCommandHandlers& handlers, nlohmann::json fields)
{
    // The start answers first: the time is taken when it returned, not when the request arrived.
    const auto startedAt = handlers.automationClock().wallNow();
    std::optional<Rect> sourceRect;
    try {
        sourceRect = handlers.automationWindowSourceRect();
    } catch (...) {
        // The context never fails a reply; the window area is left out.
    }
    auto reply = succeededCommandReply(AutomationWireCommand::recordStart, recordStartResponse(status, startedAt),
        { publicField("target", target.logDescription()), publicField("recording", status.isRecording) });
    return addingCaptureContext(reply, addingCapturedWindowArea(sourceRect, std::move(fields)));
}

}

void startRecording(const RecordStartTarget& target, std::optional<bool> recordsKeystrokesOverride, AutomationCommandHandlers& handlers,
    StatusCompletion completion)
{
    struct Start {
        std::optional<bool> keystrokes;
        AutomationCommandHandlers& handlers;
        StatusCompletion& completion;

        void operator()(const RecordStartTarget::Display& display) const
        {
            handlers.automationStartDisplayRecording(display.displayID, keystrokes, std::move(completion));
        }
        void operator()(const RecordStartTarget::MainDisplay&) const { startMainDisplayRecording(keystrokes, handlers, std::move(completion)); }
        void operator()(const RecordStartTarget::Area& area) const
        {
            AutomationRectInfo converted;
            try {
                converted = handlers.automationCocoaRect(area.rect);
            } catch (...) {
                return completion(AutomationHandlerResult<Status>::failure(std::current_exception()));
            }
            handlers.automationStartAreaRecording(Rect { converted.x, converted.y, converted.width, converted.height }, keystrokes, std::move(completion));
        }
        void operator()(const RecordStartTarget::Window& window) const
        {
            handlers.automationStartWindowRecording(window.windowID, window.crop, keystrokes, std::move(completion));
        }
    };
    std::visit(Start { recordsKeystrokesOverride, handlers, completion }, target.value);
}

nlohmann::json captureContextFields(const RecordStartTarget& target, AutomationCommandHandlers& handlers)
{
    auto fields = nlohmann::json::object();
    try {
        if (const auto* window = std::get_if<RecordStartTarget::Window>(&target.value)) {
            if (const auto captured = CaptureWindowProbe::capturedWindow(window->windowID, handlers.automationCapturedWindowList(window->windowID)))
                fields["capturedWindow"] = captured->identityPayload();
        } else if (const auto* area = std::get_if<RecordStartTarget::Area>(&target.value)) {
            const Rect rect { area->rect.x, area->rect.y, area->rect.width, area->rect.height };
            auto covering = nlohmann::json::array();
            for (const auto& descriptor : CaptureWindowProbe::coveringWindows(rect, handlers.automationOnScreenWindowList())) {
                auto entry = descriptor.identityPayload();
                if (descriptor.rect)
                    entry["rect"] = rectFields(*descriptor.rect);
                covering.push_back(std::move(entry));
            }
            fields["coveringWindows"] = std::move(covering);
        }
    } catch (...) {
        // A window list that cannot be read says nothing about the capture; the start goes on.
        return nlohmann::json::object();
    }
    return fields;
}

nlohmann::json addingCapturedWindowArea(const std::optional<Rect>& rect, nlohmann::json fields)
{
    if (!rect || !fields.is_object() || !fields.contains("capturedWindow") || !fields["capturedWindow"].is_object())
        return fields;
    fields["capturedWindow"]["windowArea"] = rectFields(rect->standardized());
    return fields;
}

std::string addingCaptureContext(const std::string& reply, const nlohmann::json& fields)
{
    if (!fields.is_object() || fields.empty())
        return reply;
    auto object = nlohmann::json::parse(reply, nullptr, false);
    if (!object.is_object() || object.value("ok", nlohmann::json()) != true)
        return reply;
    bool added = false;
    for (const auto& [key, value] : fields.items()) {
        if (!object.contains(key)) {
            object[key] = value;
            added = true;
        }
    }
    if (!added)
        return reply;
    // The reply's object type keeps its keys sorted, so it is written out sorted.
    const auto text = json(object);
    return text == encodeFailedReply ? reply : text;
}

void recordStartCommandResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    using enum AutomationWireCommand;
    if (const auto refused = unsupportedRecordStartDeviceTargetError(object))
        return completion(refusal(*refused));
    auto resolved = captureTarget(object, rawValue(recordStart));
    if (const auto* rejection = std::get_if<RecordStartRejection>(&resolved))
        return completion(refusal(rejection->text));
    const auto target = std::get<RecordStartTarget>(std::move(resolved));
    bool preference = false;
    try {
        preference = userRecordsKeystrokes(handlers);
    } catch (...) {
        return completion(failedCommandReply(recordStart, std::current_exception()));
    }
    const auto keystrokes = recordStartKeystrokeOverride(object, preference);
    if (const auto* rejection = std::get_if<RecordStartRejection>(&keystrokes))
        return completion(refusal(rejection->text));
    // Read before the start, while the window list still shows what the agent aimed at rather than
    // the recording's own indicators.
    auto fields = captureContextFields(target, handlers);
    startRecording(target, std::get<std::optional<bool>>(keystrokes), handlers,
        replyAfter<Status>(recordStart, std::move(completion), [target, fields = std::move(fields), &handlers](const Status& status) {
            return startedReply(target, status, handlers, fields);
        }));
}

}
