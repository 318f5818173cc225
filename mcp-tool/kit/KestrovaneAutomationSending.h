#pragma once

#include "contract/AutomationJSONValue.h"

#include <stop_token>

namespace kestrovane::mcp {

// How the tool executor sends one wire request to the application.
class KestrovaneAutomationSending {
public:
    virtual ~KestrovaneAutomationSending() = default;

    // The reply object (its "ok" a Boolean) for a request and a time-out in whole seconds. Throws
    // KestrovaneBridgeError, CancellationError once the stop is requested, or the request's encoding
    // error (CodingError).
    virtual AutomationJSONValue::Object send(const AutomationJSONValue& request, int timeoutSeconds, std::stop_token = {}) const = 0;
};

}
