#pragma once

#include "app/automation/router/wire/AutomationCommandRouterWire.h"
#include "app/automation/server/AutomationRequestHandling.h"
#include "app/model/captions/CaptionOperation.h"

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
// The readers and reply shapes every command shares are in AutomationCommandRouterWire.h.
namespace AutomationCommandRouter {

// project.preview: "at" and "maxWidth" read as numbers, a negative "at" refused before any render,
// then the rendered frame with its size, time and the export settings.
void previewCommandResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);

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

// Caption pages and caption jobs.
void captionInspectionResponse(const nlohmann::json& object, AutomationCommandHandlers&, Completion);
// Absent: the default, untested. Otherwise a whole number from minimum through maximum.
std::int64_t captionPageInteger(const nlohmann::json& object, std::string_view key, std::int64_t defaultValue, std::int64_t minimum,
    std::int64_t maximum);
std::string captionPageFailure(const AutomationCaptionReadback::Failure&);
void captionJobResponse(AutomationWireCommand, const nlohmann::json& object, AutomationCommandHandlers&, Completion);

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
// The reply "code" of a refusal identityPreconditionFailure gave.
std::string_view identityPreconditionCode(std::string_view refusal);

}

}
