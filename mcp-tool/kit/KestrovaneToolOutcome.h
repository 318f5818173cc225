#pragma once

#include "contract/AutomationJSONValue.h"

namespace kestrovane::mcp {

// The checked reply of one tool call. isError is true unless the reply's "ok" is the Boolean true, so an
// application failure that passed the checks reaches the agent as an error result, not as a failure.
struct KestrovaneToolOutcome {
    AutomationJSONValue response;
    bool isError = true;

    bool operator==(const KestrovaneToolOutcome&) const = default;
};

}
