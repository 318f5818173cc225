#pragma once

#include "app/automation/router/AutomationCommandRouter.h"
#include "app/state/automation/recording/AutomationScreenshotTarget.h"
#include "platform/capture/WindowCaptureCrop.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kestrovane::AutomationCommandRouter {

// The target of record.start and shot alike.
using RecordStartTarget = AutomationScreenshotTarget;

// A request argument refused with a sentence for the agent, already prefixed by the command's name.
struct RecordStartRejection {
    std::string text;
    bool operator==(const RecordStartRejection&) const = default;
};

using RecordStartTargetResolution = std::variant<RecordStartTarget, RecordStartRejection>;
// No crop records the whole window.
using WindowCropResolution = std::variant<std::optional<WindowCaptureCrop>, RecordStartRejection>;
// No override follows the user's preference.
using RecordStartKeystrokeResolution = std::variant<std::optional<bool>, RecordStartRejection>;

// The one capture target a request names, for record.start and shot alike: every refusal starts
// with the command's wire name. A null key counts as absent.
RecordStartTargetResolution captureTarget(const nlohmann::json& from, std::string_view command);
// The crop of a window target: "windowArea" first, else "excludeTitleBar".
WindowCropResolution windowCrop(const nlohmann::json& from, std::string_view command);
// "keystrokes" must be a JSON Boolean when present (null included), and true only when the user
// lets recordings capture shortcuts.
RecordStartKeystrokeResolution recordStartKeystrokeOverride(const nlohmann::json& from, bool userPreferenceEnabled);

// record.start: the device refusal, the target, the keystroke override against the user's preference,
// the capture context read before the start, then the start itself. Argument refusals carry no
// code and start nothing; a failed start is the failure reply of its error.
void recordStartCommandResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
// Starts the target's recording and answers the status after the start. An area is converted to
// the window system's coordinates first, which refuses one that is not finite or has no area.
void startRecording(const RecordStartTarget&, std::optional<bool> recordsKeystrokesOverride, AutomationCommandHandlers&,
    AutomationHandlerCompletion<AutomationRecordingStatus>);

// What the agent can check it captured: "capturedWindow" for a window, "coveringWindows" (possibly
// empty) for an area, nothing for a display. A window list that cannot be read gives nothing.
nlohmann::json captureContextFields(const RecordStartTarget&, AutomationCommandHandlers&);
// "capturedWindow" gains "windowArea", the recorded part of the window, standardised.
nlohmann::json addingCapturedWindowArea(const std::optional<Rect>&, nlohmann::json fields);
// The reply with the fields it does not have yet, keys sorted; any trouble leaves it as it was.
std::string addingCaptureContext(const std::string& reply, const nlohmann::json& fields);

}
