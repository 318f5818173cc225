#include "app/automation/router/AutomationCommandRouterRequestEntry.h"

#include "app/automation/ledgers/AutomationOperationReplies.h"
#include "app/automation/router/AutomationCommandRouter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

using namespace AutomationCommandRouter;
using Ledger = AutomationOperationLedger;

namespace {

constexpr std::string_view busyError = "Kestrovane is handling another automation command";

}

AutomationCommandRouterRequestEntry::AutomationCommandRouterRequestEntry(Services services)
    : m_services(std::move(services))
{
}

AutomationRequestHandling::ConsentPreflightResult AutomationCommandRouterRequestEntry::consentPreflight(const std::string& line)
{
    return AutomationCommandRouter::consentPreflight(line);
}

std::string AutomationCommandRouterRequestEntry::sessionConsentFailureResponse(const ConsentPreflight& preflight,
    AutomationAgentSessionConsentResult result)
{
    return AutomationCommandRouter::sessionConsentFailureResponse(preflight, result);
}

void AutomationCommandRouterRequestEntry::handle(std::string line, SharedRecoveryProcessLease& lease, Ledger::Scope scope,
    AuthorizationCheck authorizationCheck, Completion completion)
{
    const auto authorized = [&] { return authorizationCheck && authorizationCheck(); };
    if (!authorized())
        return completion(refusal("automation disabled", "automation_disabled"));
    auto parsed = parsedRequest(line);
    if (!parsed)
        return completion(refusal("bad request"));
    // Automation may have been turned off while the line was parsed.
    if (!authorized())
        return completion(refusal("automation disabled", "automation_disabled"));
    const auto command = parsed->command;
    const auto& object = *parsed->object;
    // Answered even while another command runs: it only reads the ledger.
    if (command == AutomationWireCommand::operationStatus)
        return completion(operationStatusResponse(object, scope, m_services.operationLedger));
    if (auto failure = wireLimitFailure(command, object))
        return completion(refusal(*failure));
    if (requiresSharedRecoveryReadiness(command)) {
        try {
            lease.requireReadyForNewOperation();
        } catch (...) {
            return completion(failure(std::current_exception()));
        }
    }
    std::optional<Tracked> tracked;
    if (AutomationCommandRouter::isMutating(command)) {
        auto claimed = claim(command, object, scope);
        if (auto* reply = std::get_if<std::string>(&claimed))
            return completion(std::move(*reply));
        tracked = std::get<Tracked>(std::move(claimed));
    }
    if (m_isHandlingCommand)
        return completion(busyResponse(command, object, tracked, scope));
    m_isHandlingCommand = true;
    logger().info("[auto] request", { publicField("cmd", std::string(rawValue(command))) });
    dispatch(command, std::move(parsed->object), lease, std::move(scope), std::move(tracked), std::move(completion));
}

AutomationCommandRouterRequestEntry::Claim AutomationCommandRouterRequestEntry::claim(AutomationWireCommand command,
    const nlohmann::json& object, const Ledger::Scope& scope)
{
    const auto operationID = uuidIdentifier(object, "operationId");
    if (!operationID)
        return refusal("mutating commands require a caller-generated operationId UUID");
    const auto digest = Ledger::digest(object);
    if (!digest)
        return AutomationOperationReplies::uncanonicalizedRequestResponse(*operationID);
    Tracked tracked { *operationID, *digest, recoveryIdentity(command, object), command };
    const auto outcome = m_services.operationLedger.claim(scope, tracked.id, tracked.digest, command, tracked.recovery);
    if (auto reply = AutomationOperationReplies::claimResponse(outcome, tracked.id, command, tracked.recovery))
        return std::move(*reply);
    return tracked;
}

std::string AutomationCommandRouterRequestEntry::busyResponse(AutomationWireCommand command, const nlohmann::json& object,
    const std::optional<Tracked>& tracked, const Ledger::Scope& scope)
{
    nlohmann::json reply { { "ok", false }, { "code", "operation_busy" }, { "error", busyError } };
    if (tracked) {
        // The claim just made goes again, so that the same request can be sent later unchanged.
        m_services.operationLedger.abandon(scope, tracked->id, tracked->digest);
        reply["details"] = "No mutation was dispatched. Retry this exact request later with the same operationId.";
        reply["operationId"] = tracked->id.string();
        AutomationOperationReplies::addRecoveryIdentity(reply, tracked->recovery, command);
        return json(reply);
    }
    reply["details"] = "No command was dispatched. Retry later.";
    if (metadata(command).jobBinding != AutomationJobBinding::none) {
        auto identity = recoveryIdentity(command, object);
        identity.path.reset();
        AutomationOperationReplies::addRecoveryIdentity(reply, identity, command);
    }
    return json(reply);
}

void AutomationCommandRouterRequestEntry::dispatch(AutomationWireCommand command, std::shared_ptr<const nlohmann::json> object,
    SharedRecoveryProcessLease& lease, Ledger::Scope scope, std::optional<Tracked> tracked, Completion completion)
{
    // Whatever the command does, throwing included, one reply ends the request and the busy flag
    // with it; a reply the command gives after it threw is dropped.
    auto answered = std::make_shared<bool>(false);
    const bool isTracked = tracked.has_value();
    auto finishOnce = [this, answered, scope = std::move(scope), tracked = std::move(tracked), completion = std::move(completion)](
                          std::string reply) {
        if (!std::exchange(*answered, true))
            finish(scope, tracked, std::move(reply), completion);
    };
    try {
        auto& handlers = m_services.handlers();
        if (auto message = identityPreconditionFailure(command, *object, handlers, m_services.editorWindows(), m_services.captureOwnershipLedger))
            return finishOnce(refusal(*message, identityPreconditionCode(*message)));
        // The request object stays alive until the command has answered.
        route(command, *object, handlers, lease, [finishOnce, object](std::string reply) { finishOnce(std::move(reply)); });
    } catch (...) {
        auto failed = failedCommandReply(command, std::current_exception());
        // A tracked command may have changed something before it threw, so it does not answer its
        // failure: finish() turns a reply that is no JSON object into the "outcome_unknown" answer,
        // which a retry then replays.
        finishOnce(isTracked ? std::string() : std::move(failed));
    }
}

void AutomationCommandRouterRequestEntry::finish(const Ledger::Scope& scope, const std::optional<Tracked>& tracked, std::string reply,
    const Completion& completion)
{
    // A tracked reply is stored as it is sent, so that a replay answers exactly the same text.
    if (tracked) {
        reply = responseByAddingOperationID(reply, tracked->id, tracked->recovery, tracked->command);
        m_services.operationLedger.complete(scope, tracked->id, tracked->digest, reply);
    }
    m_isHandlingCommand = false;
    completion(std::move(reply));
}

bool AutomationCommandRouter::isMutating(AutomationWireCommand command)
{
    return metadata(command).mutation != AutomationMutationKind::readOnly;
}

}
