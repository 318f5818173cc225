#include "mcp-tool/kit/KestrovaneCLIBridge.h"

#include "contract/AutomationPeerRefusal.h"
#include "mcp-tool/kit/KestrovaneHelperSocketLocator.h"
#include "mcp-tool/kit/KestrovaneJSON.h"
#include "mcp-tool/kit/KestrovaneServerPeerAuthenticator.h"
#include "mcp-tool/kit/KestrovaneSocketTransportError.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"

namespace kestrovane::mcp {

using Code = KestrovaneBridgeError::Code;

KestrovaneCLIBridge::KestrovaneCLIBridge()
    : KestrovaneCLIBridge(std::make_shared<KestrovaneDirectSocketTransport>(productionTransport(KestrovaneHelperSocketLocator::configuration())))
{
}

KestrovaneCLIBridge::KestrovaneCLIBridge(std::shared_ptr<const KestrovaneSocketTransporting> transport)
    : transport(std::move(transport))
{
}

KestrovaneDirectSocketTransport KestrovaneCLIBridge::productionTransport(const std::optional<KestrovaneHelperRuntimeConfiguration>& configuration)
{
    KestrovaneDirectSocketTransport transport;
    if (configuration) {
        transport.fixedSocketPath = configuration->socketPath;
        transport.serverAuthenticator = std::make_shared<KestrovaneServerPeerAuthenticator>(
            configuration->bundlePath, configuration->serverExecutablePath, configuration->appIdentifier);
    }
    return transport;
}

KestrovaneBridgeError KestrovaneCLIBridge::mapped(const KestrovaneSocketTransportError& error)
{
    switch (error.kind()) {
    case KestrovaneSocketTransportError::Case::unavailable:
        return KestrovaneBridgeError(Code::automationUnavailable, "Kestrovane Automation is unavailable.",
            "Launch this Kestrovane build, explicitly turn on Allow local automation in Settings, and run Set up for coding agents. "
            "POSIX error: "
                + std::to_string(error.errorNumber()) + ".");
    case KestrovaneSocketTransportError::Case::invalidRequest:
        return KestrovaneBridgeError(Code::invalidArguments, "The Kestrovane request is empty, oversized, or contains invalid framing.");
    default:
        return KestrovaneBridgeError(Code::outcomeUnknown, notTrustworthyMessage, error.description());
    }
}

AutomationJSONValue::Object KestrovaneCLIBridge::send(const AutomationJSONValue& request, int timeoutSeconds, std::stop_token stop) const
{
    if (timeoutSeconds < 1)
        throw KestrovaneBridgeError(Code::invalidArguments, "The command timeout must be positive.");
    const std::string bytes = KestrovaneJSON::compactData(request);
    std::string reply;
    try {
        reply = transport->exchange(bytes, timeoutSeconds, stop);
    } catch (const CancellationError&) {
        throw CancellationError();
    } catch (const KestrovaneSocketTransportError& error) {
        throw mapped(error);
    } catch (const std::exception& error) {
        throw KestrovaneBridgeError(Code::outcomeUnknown, notTrustworthyMessage, errorDescription(error));
    } catch (...) {
        throw KestrovaneBridgeError(Code::outcomeUnknown, notTrustworthyMessage, "an unknown failure");
    }
    AutomationJSONValue::Object object;
    try {
        object = KestrovaneJSON::decodeObject(reply);
    } catch (const KestrovaneBridgeError& error) {
        throw KestrovaneBridgeError(Code::outcomeUnknown, invalidResponseMessage, std::string(error.what()));
    }
    // Refused before the request was read: no command's reply, so no command's checks apply to it.
    if (auto refusal = peerRefusal(object))
        throw *refusal;
    return object;
}

std::optional<KestrovaneBridgeError> KestrovaneCLIBridge::peerRefusal(const AutomationJSONValue::Object& reply)
{
    const auto ok = reply.find("ok");
    const auto code = reply.find("code");
    if (ok == reply.end() || ok->second.boolean() != false || code == reply.end() || !code->second.string())
        return std::nullopt;
    struct Told {
        const AutomationPeerRefusalText& refusal;
        Code code;
    };
    const Told told[] = { { AutomationPeerRefusal::unrecognisedProgram, Code::automationUnavailable },
        { AutomationPeerRefusal::otherLoginSession, Code::agentLoginSessionMismatch } };
    // The application's texts, never the reply's: they are what the tool itself stands behind.
    for (const auto& [refusal, failure] : told) {
        if (*code->second.string() == refusal.code)
            return KestrovaneBridgeError(failure, std::string(refusal.error), std::string(refusal.details));
    }
    return std::nullopt;
}

}
