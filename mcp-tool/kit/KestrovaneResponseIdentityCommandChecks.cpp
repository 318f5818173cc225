#include "mcp-tool/kit/KestrovaneResponseIdentity.h"

#include "contract/AutomationContractRegistry.h"
#include "mcp-tool/kit/KestrovaneResponseFields.h"
#include "mcp-tool/kit/KestrovaneResponseValidator.h"
#include "mcp-tool/kit/KestrovaneToolRegistry.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>
#include <optional>

namespace kestrovane::mcp::KestrovaneResponseIdentity {

namespace {

using Code = KestrovaneBridgeError::Code;
using Request = KestrovaneToolRequest;
using Purpose = AutomationFilePathPurpose;
using enum AutomationWireCommand;
using namespace KestrovaneResponseFields;

constexpr const char* inspectProjectDetails = "Do not retry the mutation. Recover its operationId and inspect the exact project.";
constexpr const char* untrustworthyIdentity = "Recovered operation status omitted trustworthy original request identity.";

KestrovaneBridgeError byMode(Mode mode, std::string message, std::string details)
{
    return KestrovaneBridgeError(mode == Mode::live ? Code::outcomeUnknown : Code::invalidResponse, std::move(message), std::move(details));
}

KestrovaneBridgeError invalidResponse(std::string message, std::optional<std::string> details = std::nullopt)
{
    return KestrovaneBridgeError(Code::invalidResponse, std::move(message), std::move(details));
}

// The project and operation the request named come back in the reply, as the same identifiers.
bool echoesRequestIdentity(const Fields& fields, const Request& request)
{
    const Fields* payload = request.payload.object();
    if (!payload)
        return true;
    for (std::string_view key : { "projectId", "operationId" }) {
        const std::string* requested = string(key, *payload);
        if (requested && (!Uuid::fromString(*requested) || uuidAt(key, fields) != Uuid::fromString(*requested)))
            return false;
    }
    return true;
}

void requireRecoveredPath(AutomationWireCommand command, const Fields& fields, bool requiresProjectSavePath)
{
    const AutomationJSONValue* path = fields.contains("path") ? &fields.at("path") : nullptr;
    const auto refuse = [](const char* details) { throw invalidResponse(untrustworthyIdentity, details); };
    const auto requireCanonical = [&](Purpose purpose) {
        if (!isBoundedCanonicalAbsolutePath(*path->string(), purpose))
            refuse("the original path is not a bounded canonical absolute path.");
    };
    switch (command) {
    case projectOpen:
        if (!path || !path->string())
            refuse("the original path is missing.");
        requireCanonical(Purpose::existingInput);
        return;
    case projectSave:
        if (requiresProjectSavePath && (!path || !path->string()))
            refuse("the successful save destination is missing.");
        if (path && !path->string())
            refuse("the original path is invalid.");
        if (path)
            requireCanonical(Purpose::projectSave);
        return;
    case exportStart:
    case captionsExport:
        if (!path || !path->string())
            refuse("the original path is missing.");
        requireCanonical(Purpose::general);
        return;
    default:
        return;
    }
}

// The request the recovered result answered, as far as the status reply tells it.
KestrovaneToolRequest rebuiltRequest(AutomationMCPToolName tool, AutomationWireCommand command, const Fields& originalFields)
{
    Fields payload { { "cmd", std::string(rawValue(command)) } };
    for (const char* key : { "operationId", "projectId", "jobId", "path" }) {
        if (auto found = originalFields.find(key); found != originalFields.end())
            payload.emplace(key, found->second);
    }
    return KestrovaneToolRequest { tool, command, AutomationJSONValue(std::move(payload)), false };
}

}

bool requiresHistoryResultValidation(const AutomationJSONValue& response)
{
    const Fields* fields = response.object();
    if (!fields)
        return false;
    const std::string* code = string("code", *fields);
    if (isTrue("ok", *fields) || (code && *code == "history_blocked"))
        return true;
    return std::ranges::any_of(std::initializer_list<const char*> { "snapshotUnavailable", "actionNamesTruncated", "requestedSteps",
                                   "completedSteps", "actionNames", "stopReason" },
        [&](const char* key) { return fields->contains(key); });
}

void requireHistoryResult(const Request& request, const AutomationJSONValue& response, Mode mode)
{
    const Fields* fields = response.object();
    if (!fields || !echoesRequestIdentity(*fields, request))
        throw byMode(mode, "History returned an invalid action, count, stop reason or identity.", inspectProjectDetails);
}

void requireVideoAnnotationIdentity(const Fields& fields, const Request& request, Mode mode)
{
    if (!echoesRequestIdentity(fields, request))
        throw byMode(mode, "Video annotation returned a missing or mismatched annotation identity.", inspectProjectDetails);
}

void requireCaptionEditResult(const Fields& fields, const Request& request, Mode mode)
{
    if (!echoesRequestIdentity(fields, request))
        throw byMode(mode, "Caption edit returned invalid action or caption identities.",
            "Do not retry the mutation. Recover its operationId and inspect the exact caption document.");
}

void requireCaptionExportResult(const Fields& fields, const Request& request)
{
    const AutomationJSONValue* requested = request.payload.member("path");
    const std::string* path = string("path", fields);
    if (!requested || !requested->string() || !path || !isBoundedCanonicalAbsolutePath(*path, Purpose::general))
        throw KestrovaneBridgeError(Code::outcomeUnknown, "SRT export returned an invalid output path or cue counts.",
            "Do not retry captions.export. Recover its operationId and inspect the exact output path.");
    requireMatchingPath("path", *requested->string(), Purpose::general, AutomationJSONValue(fields));
}

void requireCaptionJobResult(const Request& request, const AutomationJSONValue& response)
{
    const Fields* fields = response.object();
    if (!fields || !echoesRequestIdentity(*fields, request))
        throw invalidSuccess(request, "Caption job response omitted its bounded lifecycle state.");
}

void requireCaptionPage(const Fields& fields, const Request& request)
{
    if (!echoesRequestIdentity(fields, request))
        throw invalidResponse("The caption page has invalid pagination or timing identity.");
}

AutomationWireCommand requireRecoveredMutationCommand(std::string_view command)
{
    const std::optional<AutomationWireCommand> named = enumFromRawValue<AutomationWireCommand>(command);
    if (!named || metadata(*named).mutation == AutomationMutationKind::readOnly || !KestrovaneToolRegistry::firstTool(*named))
        throw invalidResponse("Recovered operation status named an unknown or read-only command.");
    return *named;
}

void validateRecoveredOperationIdentity(AutomationWireCommand command, const Fields& originalFields, bool requiresProducedProjectID,
    bool requiresProjectSavePath)
{
    const AutomationWireCommandMetadata bindings = metadata(command);
    if ((bindings.projectBinding != AutomationProjectBinding::none || bindings.jobBinding != AutomationJobBinding::none || requiresProducedProjectID)
        && !uuidAt("projectId", originalFields))
        throw invalidResponse(untrustworthyIdentity, "the original projectId is missing or invalid.");
    if ((bindings.jobBinding == AutomationJobBinding::required || bindings.jobBinding == AutomationJobBinding::requiredAndProduces)
        && !uuidAt("jobId", originalFields))
        throw invalidResponse(untrustworthyIdentity, "the original jobId is missing or invalid.");
    requireRecoveredPath(command, originalFields, requiresProjectSavePath);
}

void validateRecoveredOperationResult(AutomationWireCommand command, const Fields& result, const Fields& originalFields)
{
    const AutomationMCPToolName tool = KestrovaneToolRegistry::firstTool(requireRecoveredMutationCommand(rawValue(command))).value();
    const KestrovaneToolRequest request = rebuiltRequest(tool, command, originalFields);
    const bool succeeded = isTrue("ok", result);
    if (succeeded && metadata(command).projectOutputBinding != AutomationProjectOutputBinding::none) {
        const std::optional<Uuid> produced = uuidAt("projectId", result);
        if (!produced || produced != uuidAt("projectId", originalFields))
            throw invalidResponse("Recovered operation returned a different produced projectId.");
    }
    const std::string* path = string("path", originalFields);
    if (command == projectSave && path && succeeded) {
        const std::string* saved = string("savedPath", result);
        if (!saved || *saved != *path)
            throw invalidResponse("Recovered project save returned a different destination path.");
    }
    if (command == exportStart || command == captionsExport) {
        const std::string wireName(rawValue(command));
        if (!path)
            throw invalidResponse(untrustworthyIdentity, wireName + " omitted its original path.");
        const std::string* resultPath = string("path", result);
        if (succeeded && (!resultPath || *resultPath != *path))
            throw invalidResponse("Recovered " + wireName + " returned a different output path.");
    }
    try {
        KestrovaneResponseValidator::validate(AutomationJSONValue(result), request, Mode::recovered);
    } catch (const KestrovaneBridgeError& inner) {
        throw invalidResponse("Recovered operation status contained an invalid terminal result.", inner.message());
    }
}

}
