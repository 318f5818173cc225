#pragma once

#include "app/automation/consent/AutomationAgentSessionConsentResult.h"
#include "app/automation/ledgers/AutomationOperationLedger.h"
#include "contract/AutomationWireCommand.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <variant>

namespace kestrovane {

class SharedRecoveryProcessLease;

// The command router's request entry as the server calls it, on the main thread. The server only
// carries these values from one call to the next; what they mean is the router's.
class AutomationRequestHandling {
public:
    // A request that passed the checks made before consent is asked: its command and request object.
    struct ConsentPreflight {
        AutomationWireCommand command = AutomationWireCommand::ping;
        std::shared_ptr<const nlohmann::json> object;
    };
    // A finished reply line (sent as it is, without asking for consent), or the preflight record.
    using ConsentPreflightResult = std::variant<std::string, ConsentPreflight>;
    using AuthorizationCheck = std::function<bool()>;
    using Completion = std::function<void(std::string reply)>;

    virtual ~AutomationRequestHandling() = default;

    virtual ConsentPreflightResult consentPreflight(const std::string& line) = 0;
    // The reply for a consent result other than allowed.
    virtual std::string sessionConsentFailureResponse(const ConsentPreflight&, AutomationAgentSessionConsentResult) = 0;
    // Handles the request and calls the completion once, on the main executor, with the reply line.
    // The authorization check answers whether the connection's generation is still current.
    virtual void handle(std::string line, SharedRecoveryProcessLease&, AutomationOperationLedger::Scope, AuthorizationCheck, Completion) = 0;
};

}
