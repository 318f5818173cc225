#pragma once

#include "app/automation/ledgers/AutomationOperationLedger.h"
#include "app/automation/ledgers/AutomationOperationReplies.h"
#include "app/state/automation/AutomationCommandHandlers.h"
#include "contract/AutomationWireCommand.h"
#include "platform/log/Log.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// What every command of the router shares: the readers of a request object, the shapes of every
// reply, the wire limits and the operation-id echo. Request objects are the parsed request line; a
// Boolean never reads as a number, nor a number as a Boolean except 0 and 1 where a reader says so.
namespace AutomationCommandRouter {

using Completion = std::function<void(std::string reply)>;

using AutomationOperationReplies::encodeFailedReply;
inline constexpr std::size_t maximumProjectResponseBytes = 16'777'215;

// The router's log lines share the automation server's subsystem and category.
const Log& logger();

using Point = kestrovane::Point;

// The member under key of a request object; nothing when it is absent or the request is no object.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

// Readers that never fail: absent, null and unusable values read as nothing.
std::optional<std::string> identifier(const nlohmann::json& object, std::string_view key);
bool hasValue(const nlohmann::json& object, std::string_view key);
std::optional<bool> boolean(const nlohmann::json& object, std::string_view key);
// A finite JSON number, or text that is a plain decimal number once trimmed: optional sign, digits
// with an optional fraction, optional exponent. Spelled-out infinities and NaN, hexadecimal text
// and values that overflow are not numbers.
std::optional<double> number(const nlohmann::json& object, std::string_view key);
// A whole number from 0 through max, as number() reads it.
std::optional<std::uint32_t> identifierNumber(const nlohmann::json& object, std::string_view key, std::uint32_t max);
std::optional<Point> normalizedPoint(const nlohmann::json& object, std::string_view key);
// An object with numeric "x" and "y"; the width is "w" when that reads, else "width", and the
// height "h", else "height".
std::optional<AutomationRectInfo> normalizedRect(const nlohmann::json& object, std::string_view key);

// Readers that refuse a present, unusable value with editFailed naming the key in double quotes.
std::optional<double> optionalNumberArgument(const nlohmann::json& object, std::string_view key);
std::optional<bool> optionalBooleanArgument(const nlohmann::json& object, std::string_view key);
std::optional<std::string> optionalIdentifierArgument(const nlohmann::json& object, std::string_view key, bool emptyMeansOmitted);
std::optional<std::string> optionalStringArgument(const nlohmann::json& object, std::string_view key, bool trimmingWhitespace,
    bool emptyMeansOmitted);
std::optional<AutomationRectInfo> optionalNormalizedRectArgument(const nlohmann::json& object, std::string_view key);
std::optional<Point> optionalNormalizedPointArgument(const nlohmann::json& object, std::string_view key);

// The refusal of a record.start that asks for a device recording ("source" "device" in any letter
// case, or any "deviceId"); nothing otherwise. The record-start builder decides when to ask.
std::optional<std::string> unsupportedRecordStartDeviceTargetError(const nlohmann::json& object);

AutomationTargetFilter recordingTargetFilter(const nlohmann::json& object);
AutomationExportSettingsRequest exportSettingsRequest(const nlohmann::json& object);

// Reply text of an object; the fixed encode-failure text when it is no object or cannot be written.
std::string json(const nlohmann::json& reply);
// The failure reply of a thrown error.
std::string failure(const std::exception_ptr&);
// The "code" of a thrown error's failure: an automation error's reason code, else "command_failed".
std::string failureCode(const std::exception_ptr&);
// What a thrown error says: an automation error's description, an export refusal's sentence, a
// typed error's case name, or the text of any other exception.
std::string errorDescription(const std::exception_ptr&);
// project.preview's failures: the preview reason code of the error, its description and the
// read-only details.
inline constexpr std::string_view previewReadOnlyDetails = "project.preview is read-only: nothing changed, so this call is safe to make again.";
std::string previewFailure(const std::exception_ptr&);
// The renderer's own code; "preview_invalid_argument" for editFailed, "project_not_open" for noEditor,
// "preview_failed" for anything else.
std::string previewFailureCode(const std::exception_ptr&);
nlohmann::json recordingStatusPayload(const AutomationRecordingStatus&);
nlohmann::json markerPayload(const ProjectMarker&);
std::string recordingStatusResponse(const AutomationRecordingStatus&);
std::string statusResponse(const AutomationRecordingStatus&, const AutomationStatusDetails&);
std::string targetsResponse(const AutomationRecordingTargets&);
// A started recording: "startedAt" is the status's start time, else the fallback.
std::string recordStartResponse(const AutomationRecordingStatus&, Iso8601::Instant fallbackStartedAt);
std::string recordStopResponse(const AutomationRecordingStopResult&);
std::string recordMarkResponse(const AutomationRecordingMarkerResult&, const AutomationRecordingStatus&);
std::string projectResponse(const AutomationProjectInfo&, const nlohmann::json& extra, bool mutationCompleted);
std::string styleOptionsResponse(const AutomationStyleOptions&, const std::optional<std::string>& projectID);

// The "code" of failures that have no more particular one: every failure reply carries a code, so
// that an agent tells failures apart by one field whatever the command.
inline constexpr std::string_view invalidArgumentsCode = "invalid_arguments";
inline constexpr std::string_view commandFailedCode = "command_failed";
inline constexpr std::string_view encodingFailedCode = "encoding_failed";
inline constexpr std::string_view notAvailableCode = "not_available";
inline constexpr std::string_view internalErrorCode = "internal_error";

// The reply shapes of a command the dispatch runs itself: a refusal (no log line; by default one of
// its own arguments), a thrown error (its failure line, then the failure reply, whose code is an
// automation error's reason code or "command_failed") and a success (its OK line, with the values
// after a dash when there are any).
std::string refusal(std::string_view message, std::string_view code = invalidArgumentsCode);
std::string failedCommandReply(AutomationWireCommand, const std::exception_ptr&);
std::string succeededCommandReply(AutomationWireCommand, std::string reply, std::string_view values = {});
// The reply of a command whose handling this build does not have.
std::string notAvailableReply(AutomationWireCommand);
// A whole JSON number within the signed 64-bit range: an integer, or an integral floating-point value;
// never a Boolean or text.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

// Wire limits, operation status and the operation-id echo.
std::optional<std::string> wireLimitFailure(AutomationWireCommand, const nlohmann::json& object);
std::optional<std::string> controlCharacterFailure(std::string_view value, std::string_view field);
AutomationOperationLedger::RecoveryIdentity recoveryIdentity(AutomationWireCommand, const nlohmann::json& object);
std::string normalizedRecoveryPath(std::string_view path, AutomationWireCommand);
std::string operationStatusResponse(const nlohmann::json& object, const AutomationOperationLedger::Scope&, const AutomationOperationLedger&);
std::string responseByAddingOperationID(std::string_view reply, const Uuid& operationID,
    const AutomationOperationLedger::RecoveryIdentity&, std::optional<AutomationWireCommand> identityCommand);

// Capture areas, nested under "area" or at the top level. Whether the request tries to name one at
// all, usable or not; and its rectangle, read with number(), without judging sign or size.
bool hasAreaArgument(const nlohmann::json& object);
std::optional<AutomationRectInfo> areaRect(const nlohmann::json& object);

// The "path" of a caption export as sent; nothing when it is absent, not text, or blank once trimmed.
std::optional<std::string> captionExportRawPath(const nlohmann::json& object);

}

}
