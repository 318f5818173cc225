#pragma once

#include "app/automation/ledgers/AutomationOperationLedger.h"
#include "app/automation/server/AutomationRequestHandling.h"
#include "app/model/captions/CaptionOperation.h"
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

class AutomationCaptureOwnershipLedger;
class BundleInfoDictionary;
class EditorWindowStoring;

// Turns one accepted wire command into exactly one reply: a compact JSON object with a top-level
// "ok", as text without a trailing newline. Stateless; every operation runs on the main thread.
// Request objects are the parsed request line; a Boolean never reads as a number, nor a number as a
// Boolean except 0 and 1 where a reader says so.
namespace AutomationCommandRouter {

using Completion = std::function<void(std::string reply)>;

inline constexpr std::string_view encodeFailedReply = R"({"ok":false,"error":"encode failed"})";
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
// project.preview: "at" and "maxWidth" read as numbers, a negative "at" refused before any render,
// then the rendered frame with its size, time and the export settings.
void previewCommandResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);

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

// The reply shapes of a command the dispatch runs itself: a refusal of its own arguments (no log
// line), a thrown error (its failure line, then the failure reply) and a success (its OK line,
// with the values after a dash when there are any).
std::string refusal(std::string_view message);
std::string failedCommandReply(AutomationWireCommand, const std::exception_ptr&);
std::string succeededCommandReply(AutomationWireCommand, std::string reply, std::string_view values = {});
// The reply of a command whose handling this build does not have.
std::string notAvailableReply(AutomationWireCommand);
// Whether the command changes what the app holds (anything but a read-only command).
bool isMutating(AutomationWireCommand);

// The screenshot family's builder: the complete reply of shot, project.text and the four
// screenshot edits, and nothing for any other command. Argument refusals call no handler.
void screenshotCommandResponse(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, SharedRecoveryProcessLease&,
    std::function<void(std::optional<std::string>)> completion);
// The screenshot builder's reply, or "internal routing error" when it has none for the command.
void screenshotFamilyReply(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, SharedRecoveryProcessLease&, Completion);
// shot: the target as record.start reads it (texts prefixed "shot"), the capture context read before
// the capture, then the project reply with "captured", or {"captured", "projectId", "projectPending"}
// while the project's editor has not appeared; the context is added to either.
void shotResponse(const nlohmann::json& object, AutomationCommandHandlers&, SharedRecoveryProcessLease&, Completion);
// {"ok", "projectId", "text", "lines"}, or "could not encode the recognized text".
std::string recognizedTextResponse(const AutomationRecognizedText&, const Uuid& projectID);
// The annotation edit.annotate asks for: geometry as the normalised readers read it, "text" as sent
// (null is absent, any other non-string fails with editFailed), "color" with an empty text kept.
AutomationAnnotationRequest annotationRequest(const std::string& kind, const nlohmann::json& object);

// Runs one accepted command against the handlers and completes with its reply, once, on the main
// thread. Commands that need the recovery lease ready are refused with its error before anything
// runs; nothing is logged for them.
void route(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, SharedRecoveryProcessLease&, Completion);

// Status, recording and project commands; timeline and style edits; cursor, aspect and crop. Each
// completes with the command's whole reply, and "internal routing error" for a command not its own.
std::string pingResponse(const BundleInfoDictionary&);
void statusCommandResponse(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, Completion);
void editCommandResponse(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, Completion);
void cursorCommandResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
void framingCommandResponse(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, Completion);

// Captions.
void captionEditResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
CaptionOperation captionOperationArguments(const nlohmann::json& object);
std::string captionCommandFailure(const std::exception_ptr&);
void captionExportResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
std::optional<std::string> captionExportRawPath(const nlohmann::json& object);

// Export jobs. The identity a request names, both parts UUIDs.
struct RequestedExportJobIdentity {
    Uuid projectID;
    Uuid jobID;
    bool operator==(const RequestedExportJobIdentity&) const = default;
};

// export.start, export.status and export.cancel by their wire name; export.start claims the job
// before anything can fail, so a claimed id stays consumed. None of these replies has "reasonCode".
void exportCommandResponse(std::string_view cmd, const nlohmann::json& object, AutomationCommandHandlers&, SharedRecoveryProcessLease&,
    Completion);
std::optional<RequestedExportJobIdentity> requestedExportJobIdentity(const nlohmann::json& object);
std::string canonicalExportOutputPath(std::string_view path);
std::string exportStartSuccessResponse(const AutomationExportJobIdentity&, const std::optional<std::string>& outputPath);
std::string missingExportJobIdentityResponse(std::string_view command);
std::string exportJobMismatchResponse(const RequestedExportJobIdentity&);
std::string exportStatusResponse(const AutomationExportStatus&, const RequestedExportJobIdentity&);

// project.close: closes the project's editor with the production collaborators and answers the
// close's result or its refusal.
void projectCloseCommandResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
// The success reply: "alreadyClosed", "trashedPath" and "reason" only when the result has them.
std::string projectCloseResponse(const AutomationProjectCloseResult&);

// Undo and redo, and the keystroke overlay.
struct HistoryArguments {
    AutomationHistoryAction action = AutomationHistoryAction::undo;
    int steps = 1;
    bool operator==(const HistoryArguments&) const = default;
};
void historyCommandResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
HistoryArguments historyArguments(const nlohmann::json& object);
// The project reply with the history members laid over it; when the snapshot cannot be sent, the
// bounded fallback without it.
std::string historyResponse(const AutomationHistoryResult&, std::size_t maximumFallbackBytes);
// The project reply's own failure for a subject that could not be encoded.
std::string projectEncodingFailureResponse(const AutomationProjectInfo&, std::string_view subject, bool mutationCompleted);
// The longest prefix of whole scalars whose {"name": prefix} encoding takes at most 1024 bytes.
std::string historyBoundedActionName(std::string_view name);
void keystrokeCommandResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
AutomationKeystrokeRequest keystrokeArguments(const nlohmann::json& object);

// Timed video annotations: edit.video.annotate and edit.video.annotate.remove. Arguments of the wrong
// shape or type are refused before the editor is looked up; nothing is logged.
void videoAnnotationResponse(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, Completion);
// The keys in a fixed order, stopping at the first refusal: points and rectangles with exactly their
// keys, numbers finite JSON numbers only, and "text", "color" and "entrance" absent when null.
AutomationVideoAnnotationRequest videoAnnotationArguments(const nlohmann::json& object);

// A whole JSON number within the signed 64-bit range: an integer, or an integral floating-point value;
// never a Boolean or text.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);

// Caption pages and caption jobs.
void captionInspectionResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
// Absent: the default, untested. Otherwise a whole number from minimum through maximum.
std::int64_t captionPageInteger(const nlohmann::json& object, std::string_view key, std::int64_t defaultValue, std::int64_t minimum,
    std::int64_t maximum);
std::string captionPageFailure(const AutomationCaptionReadback::Failure&);
void captionJobResponse(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, Completion);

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

// A request line that is a JSON object whose "cmd" names a wire command exactly; nothing otherwise.
std::optional<AutomationRequestHandling::ConsentPreflight> parsedRequest(std::string_view line);
// The identifier at key when, trimmed, it is a UUID.
std::optional<Uuid> uuidIdentifier(const nlohmann::json& object, std::string_view key);

// Consent. The preflight answers a finished refusal for a request that could never be dispatched
// and the parsed request otherwise; it claims, changes and dispatches nothing, so a request refused
// for consent can be sent again unchanged. The consent reply echoes the request's valid identities.
AutomationRequestHandling::ConsentPreflightResult consentPreflight(const std::string& line);
std::string sessionConsentFailureResponse(const AutomationRequestHandling::ConsentPreflight&, AutomationAgentSessionConsentResult);

// Identity preconditions: whether the project a request names fits the open projects, the
// automation session and the capture ledger. Nothing when the command may be dispatched, else the
// failure message. The open test of a close defaults to the editors registered in the store.
using ProjectOpenTest = std::function<bool(const Uuid&)>;
ProjectOpenTest registeredEditorTest(const EditorWindowStoring&);
std::optional<std::string> identityPreconditionFailure(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&,
    const EditorWindowStoring&, const AutomationCaptureOwnershipLedger&, const ProjectOpenTest& isProjectOpen = {});

}

}
