#include "app/automation/ledgers/AutomationOperationReplies.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationOperationReplies {

namespace {

using Ledger = AutomationOperationLedger;

std::optional<const char*> pathKey(AutomationWireCommand command)
{
    switch (command) {
    case AutomationWireCommand::projectOpen:
    case AutomationWireCommand::exportStart:
    case AutomationWireCommand::captionsExport:
        return "path";
    case AutomationWireCommand::projectSave:
        return "destinationPath";
    default:
        return std::nullopt;
    }
}

nlohmann::json refusal(const char* code, const char* error, const char* details, const Uuid& operationID)
{
    return { { "ok", false }, { "code", code }, { "error", error }, { "details", details }, { "operationId", operationID.string() } };
}

}

std::string text(const nlohmann::json& reply)
{
    try {
        return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::string(encodeFailedReply);
    }
}

void addRecoveryIdentity(nlohmann::json& reply, const Ledger::RecoveryIdentity& identity, AutomationWireCommand command)
{
    if (identity.projectID)
        reply["projectId"] = *identity.projectID;
    if (identity.jobID)
        reply["jobId"] = *identity.jobID;
    if (const auto key = pathKey(command); key && identity.path)
        reply[*key] = *identity.path;
}

std::optional<std::string> claimResponse(const Ledger::ClaimOutcome& outcome, const Uuid& operationID, AutomationWireCommand command,
    const Ledger::RecoveryIdentity& requestIdentity)
{
    if (const auto* replay = std::get_if<Ledger::Replay>(&outcome))
        return replay->response;
    if (std::holds_alternative<Ledger::Claimed>(outcome))
        return std::nullopt;
    nlohmann::json reply;
    if (const auto* unknown = std::get_if<Ledger::ResultUnknown>(&outcome)) {
        reply = refusal("operation_result_unknown", "this operation ran but its terminal result is no longer retained",
            "Do not retry. Inspect the recording, exact project, save path, or export job before deciding the next action.", operationID);
        reply["command"] = unknown->command;
        if (unknown->resultSucceeded)
            reply["resultSucceeded"] = *unknown->resultSucceeded;
        addRecoveryIdentity(reply, unknown->storedIdentity, command);
    } else if (const auto* inFlight = std::get_if<Ledger::StillInFlight>(&outcome)) {
        reply = refusal("operation_in_flight", "this exact operation is still in flight",
            "Query status with the same operationId; do not submit a replacement operation.", operationID);
        reply["command"] = inFlight->command;
        addRecoveryIdentity(reply, requestIdentity, command);
    } else if (const auto* conflict = std::get_if<Ledger::Conflict>(&outcome)) {
        reply = refusal("operation_conflict", "operationId was already claimed by different arguments",
            "Never reuse an operationId for a different payload.", operationID);
        reply["command"] = conflict->command;
        addRecoveryIdentity(reply, requestIdentity, command);
    } else {
        reply = refusal("operation_capacity_reached", "the process-lifetime operation ledger is full",
            "No mutation was dispatched. Restart Kestrovane before creating new operations; retain existing ids for domain recovery.", operationID);
        addRecoveryIdentity(reply, requestIdentity, command);
    }
    return text(reply);
}

std::string uncanonicalizedRequestResponse(const Uuid& operationID)
{
    return text({ { "ok", false }, { "code", "invalid_arguments" }, { "error", "the operation request could not be canonicalized" },
        { "operationId", operationID.string() } });
}

}
