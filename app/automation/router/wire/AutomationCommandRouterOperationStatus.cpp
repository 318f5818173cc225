#include "app/automation/router/wire/AutomationCommandRouterWire.h"

#include "app/automation/ledgers/AutomationOperationReplies.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using Ledger = AutomationOperationLedger;

// The retained reply as an object, or nothing when it is no JSON object.
std::optional<nlohmann::json> replyObject(std::string_view reply)
{
    auto parsed = nlohmann::json::parse(reply, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return std::nullopt;
    return parsed;
}

void addStatus(nlohmann::json& reply, const Ledger::Status& status)
{
    if (const auto* inFlight = std::get_if<Ledger::StatusInFlight>(&status)) {
        reply["state"] = "in_flight";
        reply["command"] = inFlight->command;
    } else if (const auto* terminal = std::get_if<Ledger::StatusTerminal>(&status)) {
        reply["command"] = terminal->command;
        if (auto result = replyObject(terminal->response)) {
            reply["state"] = "done";
            reply["result"] = std::move(*result);
        } else {
            reply["state"] = "unknown";
            reply["reason"] = "result_unavailable";
            reply["details"] = "Kestrovane recorded that this operation reached a terminal state, but its exact result is unavailable. "
                               "Do not retry automatically; inspect domain state.";
        }
    } else if (const auto* unavailable = std::get_if<Ledger::StatusResultUnavailable>(&status)) {
        reply["state"] = "unknown";
        reply["command"] = unavailable->command;
        reply["reason"] = "result_unavailable";
        if (unavailable->resultSucceeded)
            reply["resultSucceeded"] = *unavailable->resultSucceeded;
        reply["details"] = "Kestrovane recorded that this operation reached a terminal state, but its exact result is no longer retained. "
                           "Do not retry automatically; inspect domain state first.";
    } else {
        reply["state"] = "unknown";
        reply["reason"] = "unseen";
        reply["details"] = "Kestrovane has no process-lifetime record for this operation and cannot prove whether it ran. "
                           "Do not retry automatically; inspect domain state first.";
    }
}

}

std::string operationStatusResponse(const nlohmann::json& object, const Ledger::Scope& scope, const Ledger& ledger)
{
    const auto text = identifier(object, "operationId");
    const auto operationID = text ? Uuid::fromString(*text) : std::nullopt;
    if (!operationID)
        return refusal("operation.status requires an operationId UUID");
    nlohmann::json reply { { "ok", true }, { "operationId", operationID->string() } };
    if (const auto identity = ledger.recoveryIdentity(scope, *operationID)) {
        if (identity->projectID)
            reply["projectId"] = *identity->projectID;
        if (identity->jobID)
            reply["jobId"] = *identity->jobID;
        if (identity->path)
            reply["path"] = *identity->path;
    }
    addStatus(reply, ledger.status(scope, *operationID));
    return json(reply);
}

std::string responseByAddingOperationID(std::string_view reply, const Uuid& operationID, const Ledger::RecoveryIdentity& identity,
    std::optional<AutomationWireCommand> identityCommand)
{
    if (auto object = replyObject(reply)) {
        (*object)["operationId"] = operationID.string();
        return json(*object);
    }
    nlohmann::json unknown { { "ok", false }, { "code", "outcome_unknown" }, { "error", "Kestrovane could not retain the operation response" },
        { "details", "Do not retry. Query status with this operationId, then inspect domain state if unknown." },
        { "operationId", operationID.string() } };
    // Without a tracked command the identity adds no path: ping names none.
    AutomationOperationReplies::addRecoveryIdentity(unknown, identity, identityCommand.value_or(AutomationWireCommand::ping));
    return json(unknown);
}

}
