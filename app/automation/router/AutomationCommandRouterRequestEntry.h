#pragma once

#include "app/automation/ledgers/AutomationOperationLedger.h"
#include "app/automation/server/AutomationRequestHandling.h"

#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

class AutomationCaptureOwnershipLedger;
class AutomationCommandHandlers;
class EditorWindowStoring;

// The command router's entry for the automation server: the consent preflight and consent replies,
// and the handling of an allowed request line from admission through the operation ledger and the
// identity check to its dispatch. It admits one command at a time; others that arrive meanwhile are
// answered from the ledger, by operation.status, or refused as busy. Main thread only, so the busy
// flag is a plain value.
class AutomationCommandRouterRequestEntry final : public AutomationRequestHandling {
public:
    struct Services {
        // The application state's handlers and its editor windows, asked for each request.
        std::function<AutomationCommandHandlers&()> handlers;
        std::function<const EditorWindowStoring&()> editorWindows;
        AutomationOperationLedger& operationLedger;
        AutomationCaptureOwnershipLedger& captureOwnershipLedger;
    };

    explicit AutomationCommandRouterRequestEntry(Services);

    ConsentPreflightResult consentPreflight(const std::string& line) override;
    std::string sessionConsentFailureResponse(const ConsentPreflight&, AutomationAgentSessionConsentResult) override;
    // The completion runs exactly once on the main thread, possibly before this returns.
    void handle(std::string line, SharedRecoveryProcessLease&, AutomationOperationLedger::Scope, AuthorizationCheck, Completion) override;

    // From the moment a request passes the busy check until its reply is made.
    bool isHandlingCommand() const { return m_isHandlingCommand; }

private:
    struct Tracked {
        Uuid id;
        Sha256Digest digest {};
        AutomationOperationLedger::RecoveryIdentity recovery;
        AutomationWireCommand command = AutomationWireCommand::ping;
    };
    // A claim of a mutating request: its tracked operation, or the reply that ends the request.
    using Claim = std::variant<Tracked, std::string>;

    Claim claim(AutomationWireCommand, const nlohmann::json& object, const AutomationOperationLedger::Scope&);
    std::string busyResponse(AutomationWireCommand, const nlohmann::json& object, const std::optional<Tracked>&,
        const AutomationOperationLedger::Scope&);
    void dispatch(AutomationWireCommand, std::shared_ptr<const nlohmann::json> object, SharedRecoveryProcessLease&,
        AutomationOperationLedger::Scope, std::optional<Tracked>, Completion);
    // The reply of a command that ran: echoed and stored for a tracked operation; the busy flag ends.
    void finish(const AutomationOperationLedger::Scope&, const std::optional<Tracked>&, std::string reply, const Completion&);

    Services m_services;
    bool m_isHandlingCommand = false;
};

}
