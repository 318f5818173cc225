#include "app/automation/router/AutomationCommandRouter.h"

#include "app/automation/ledgers/AutomationOperationReplies.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using Preflight = AutomationRequestHandling::ConsentPreflight;

std::optional<std::string> rawPath(AutomationWireCommand command, const nlohmann::json& object)
{
    return command == AutomationWireCommand::captionsExport ? captionExportRawPath(object) : identifier(object, "path");
}

std::optional<std::string> projectBindingFailure(AutomationWireCommand command, const nlohmann::json& object)
{
    const auto binding = metadata(command).projectBinding;
    const bool checked = binding == AutomationProjectBinding::required
        || (binding != AutomationProjectBinding::none && hasValue(object, "projectId"));
    if (checked && !uuidIdentifier(object, "projectId"))
        return "projectId must be a non-empty UUID string";
    return std::nullopt;
}

std::optional<std::string> jobBindingFailure(AutomationWireCommand command, const nlohmann::json& object)
{
    const auto binding = metadata(command).jobBinding;
    if (binding != AutomationJobBinding::required && binding != AutomationJobBinding::requiredAndProduces)
        return std::nullopt;
    if (uuidIdentifier(object, "projectId") && uuidIdentifier(object, "jobId"))
        return std::nullopt;
    return std::string(rawValue(command)) + " requires projectId and a caller-generated jobId UUID";
}

std::optional<std::string> pathFailure(AutomationWireCommand command, const nlohmann::json& object)
{
    switch (command) {
    case AutomationWireCommand::projectOpen:
    case AutomationWireCommand::exportStart:
        if (!identifier(object, "path"))
            return std::string(rawValue(command)) + " requires a non-empty \"path\"";
        return std::nullopt;
    case AutomationWireCommand::projectSave:
        if (hasValue(object, "path") && !identifier(object, "path"))
            return "project.save path must be a non-empty string when supplied";
        return std::nullopt;
    case AutomationWireCommand::captionsExport:
        if (!captionExportRawPath(object))
            return "captions.export requires a non-empty path";
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

std::optional<std::string> consentBindingShapeFailure(AutomationWireCommand command, const nlohmann::json& object)
{
    if (auto failure = projectBindingFailure(command, object))
        return failure;
    if (auto failure = jobBindingFailure(command, object))
        return failure;
    return pathFailure(command, object);
}

// The identities as the request wrote them, trimmed but not re-formatted, so that the agent can
// match the reply to its request; the path normalized as a recovery would name it.
void copyValidatedIdentity(AutomationWireCommand command, const nlohmann::json& object, nlohmann::json& reply)
{
    const auto validText = [&](std::string_view key) -> std::optional<std::string> {
        return uuidIdentifier(object, key) ? identifier(object, key) : std::nullopt;
    };
    if (isMutating(command) || command == AutomationWireCommand::operationStatus) {
        if (auto operationID = validText("operationId"))
            reply["operationId"] = *operationID;
    }
    AutomationOperationLedger::RecoveryIdentity identity { validText("projectId"), validText("jobId"), std::nullopt };
    if (const auto path = rawPath(command, object))
        identity.path = normalizedRecoveryPath(*path, command);
    AutomationOperationReplies::addRecoveryIdentity(reply, identity, command);
}

std::string preflightFailure(AutomationWireCommand command, const nlohmann::json& object, std::string_view error)
{
    nlohmann::json reply { { "ok", false }, { "code", invalidArgumentsCode }, { "error", error } };
    copyValidatedIdentity(command, object, reply);
    return json(reply);
}

struct ConsentRefusal {
    AutomationAgentSessionConsentResult result;
    std::string_view details;
};

constexpr std::string_view retryAfterAnswerDetails
    = "No command was dispatched. This exact request may be retried with the same operationId after the user responds in Kestrovane.";

constexpr ConsentRefusal consentRefusals[] = {
    { AutomationAgentSessionConsentResult::required, retryAfterAnswerDetails },
    { AutomationAgentSessionConsentResult::pending, retryAfterAnswerDetails },
    { AutomationAgentSessionConsentResult::denied,
        "No command was dispatched. Do not retry automatically. To ask again, restart the agent session or turn local Automation off and "
        "back on." },
    { AutomationAgentSessionConsentResult::timedOut,
        "No command was dispatched. Do not retry automatically; ask the user to invoke the request again when they are ready to respond." },
    { AutomationAgentSessionConsentResult::capacityReached,
        "No command was dispatched. Do not retry automatically; resolve an existing Kestrovane consent prompt first." },
    { AutomationAgentSessionConsentResult::revoked,
        "No command was dispatched. Do not retry automatically; local Automation was disabled or this consent generation ended." },
};

std::string_view consentDetails(AutomationAgentSessionConsentResult result)
{
    for (const auto& refusal : consentRefusals) {
        if (refusal.result == result)
            return refusal.details;
    }
    return retryAfterAnswerDetails;
}

}

std::optional<AutomationRequestHandling::ConsentPreflight> parsedRequest(std::string_view line)
{
    // A bare value, a non-object, invalid UTF-8 and an unknown or differently cased command are all
    // the same bad request.
    auto object = nlohmann::json::parse(line, nullptr, false);
    if (object.is_discarded() || !object.is_object() || object.empty())
        return std::nullopt;
    const auto* name = member(object, "cmd");
    if (!name || !name->is_string())
        return std::nullopt;
    const auto command = enumFromRawValue<AutomationWireCommand>(name->get_ref<const std::string&>());
    if (!command)
        return std::nullopt;
    return Preflight { *command, std::make_shared<const nlohmann::json>(std::move(object)) };
}

AutomationRequestHandling::ConsentPreflightResult consentPreflight(const std::string& line)
{
    auto parsed = parsedRequest(line);
    if (!parsed)
        return refusal("bad request");
    const auto command = parsed->command;
    const auto& object = *parsed->object;
    if (command == AutomationWireCommand::operationStatus) {
        if (!uuidIdentifier(object, "operationId"))
            return refusal("operation.status requires an operationId UUID");
        return std::move(*parsed);
    }
    if (auto failure = wireLimitFailure(command, object))
        return refusal(*failure);
    if (isMutating(command)) {
        const auto operationID = uuidIdentifier(object, "operationId");
        if (!operationID)
            return refusal("mutating commands require a caller-generated operationId UUID");
        if (!AutomationOperationLedger::digest(object))
            return json({ { "ok", false }, { "code", invalidArgumentsCode }, { "error", "the operation request could not be canonicalized" },
                { "operationId", *identifier(object, "operationId") } });
    }
    if (auto failure = consentBindingShapeFailure(command, object))
        return preflightFailure(command, object, *failure);
    return std::move(*parsed);
}

std::string sessionConsentFailureResponse(const AutomationRequestHandling::ConsentPreflight& preflight, AutomationAgentSessionConsentResult result)
{
    nlohmann::json reply { { "ok", false },
        { "code", AutomationAgentSessionConsentResults::code(result).value_or("session_consent_required") },
        { "error", AutomationAgentSessionConsentResults::errorMessage(result).value_or("Agent-session consent is required.") },
        { "details", consentDetails(result) } };
    copyValidatedIdentity(preflight.command, *preflight.object, reply);
    return json(reply);
}

}
