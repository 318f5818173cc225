#pragma once

#include "mcp-tool/kit/KestrovaneAutomationSending.h"
#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneDirectSocketTransport.h"
#include "mcp-tool/kit/KestrovaneHelperRuntimeConfiguration.h"

#include <memory>
#include <optional>

namespace kestrovane::mcp {

class KestrovaneSocketTransportError;

// The production sender: encodes a request, exchanges it over the application's socket and checks
// the reply. Every failure says whether the operation may have taken effect: "outcome_unknown" once
// the request may have reached the application, another code when it cannot have. Holds no mutable
// state, so concurrent sends may share one bridge.
struct KestrovaneCLIBridge final : KestrovaneAutomationSending {
    static constexpr const char* notTrustworthyMessage
        = "Kestrovane did not return a trustworthy response. The operation may have completed; inspect state before retrying.";
    static constexpr const char* invalidResponseMessage
        = "Kestrovane returned an invalid response. The operation may have completed; inspect state before retrying.";

    // The transport of the running tool's configuration.
    KestrovaneCLIBridge();
    explicit KestrovaneCLIBridge(std::shared_ptr<const KestrovaneSocketTransporting>);

    // The configuration's socket with a peer check on its tree and application; without a
    // configuration, neither, so that every exchange is unavailable.
    static KestrovaneDirectSocketTransport productionTransport(const std::optional<KestrovaneHelperRuntimeConfiguration>&);
    static KestrovaneBridgeError mapped(const KestrovaneSocketTransportError&);
    // The failure a reply stands for when it is one of the application's refusals written before the
    // request is read: of a tool that no recognised agent program started ("automation_unavailable"), or
    // of one in another login session ("agent_login_session_mismatch"). Nothing was dispatched and no
    // retry can pass, unlike a lost reply, which leaves the outcome unknown.
    static std::optional<KestrovaneBridgeError> peerRefusal(const AutomationJSONValue::Object&);

    AutomationJSONValue::Object send(const AutomationJSONValue& request, int timeoutSeconds, std::stop_token = {}) const override;

    std::shared_ptr<const KestrovaneSocketTransporting> transport;
};

}
