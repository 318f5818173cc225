#pragma once

#include "app/automation/ledgers/AutomationOperationLedger.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The replies the router sends for what the operation ledger decided instead of dispatching: one
// compact JSON object each, "ok" false.
namespace AutomationOperationReplies {

// The reply to send for a claim outcome: the retained reply byte for byte for a replay, a refusal
// for the four refusals, and nothing for a claim, after which the command is dispatched. A refusal
// names the stored command where the ledger has one, and the recovery identity the Part of the
// outcome names: the stored one when the result is unknown, the request's otherwise.
std::optional<std::string> claimResponse(const AutomationOperationLedger::ClaimOutcome&, const Uuid& operationID, AutomationWireCommand,
    const AutomationOperationLedger::RecoveryIdentity& requestIdentity);

// The refusal of a tracked request that has no digest; it is never claimed.
std::string uncanonicalizedRequestResponse(const Uuid& operationID);

// Adds "projectId" and "jobId" where the identity has them, and its path under "path" for
// project.open, export.start and captions.export, or "destinationPath" for project.save.
void addRecoveryIdentity(nlohmann::json& reply, const AutomationOperationLedger::RecoveryIdentity&, AutomationWireCommand);

// The reply of one that cannot be written as JSON (text that is no UTF-8), a failure like any other.
inline constexpr std::string_view encodeFailedReply = R"({"ok":false,"code":"encoding_failed","error":"encode failed"})";

// Compact JSON text of a reply object; the fixed encode-failure reply when it cannot be written.
std::string text(const nlohmann::json& reply);

}

}
