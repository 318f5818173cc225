#pragma once

#include "app/automation/server/transport/AutomationServerRuntimeFailure.h"

namespace kestrovane {

// Where automation stands, as the settings show it.
struct AutomationServerRuntimeState {
    enum class Kind { disabled, starting, waitingForRecovery, waitingForEndpoint, listening, failed };

    Kind kind = Kind::disabled;
    AutomationServerRuntimeFailure failure = AutomationServerRuntimeFailure::sharedRecoveryUnavailable; // failed only

    static AutomationServerRuntimeState of(Kind kind) { return { kind }; }
    static AutomationServerRuntimeState failed(AutomationServerRuntimeFailure failure) { return { Kind::failed, failure }; }

    // The failure counts only for failed states.
    bool operator==(const AutomationServerRuntimeState& other) const
    {
        return kind == other.kind && (kind != Kind::failed || failure == other.failure);
    }
};

}
