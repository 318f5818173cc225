#pragma once

#include "app/automation/server/AutomationServerRuntimeState.h"
#include "platform/signal/PublishedValue.h"

#include <memory>

namespace kestrovane {

class MainExecutor;

// The server's runtime state as the main thread sees it. States are reported from any thread and
// applied later on the main executor; a state equal to the current one notifies nobody.
class AutomationServerStatus : public std::enable_shared_from_this<AutomationServerStatus> {
public:
    explicit AutomationServerStatus(MainExecutor&);

    // Main thread only.
    const PublishedValue<AutomationServerRuntimeState>& state() const { return m_state; }

    // Any thread; returns at once.
    void publish(AutomationServerRuntimeState);

private:
    void apply(const AutomationServerRuntimeState&);

    MainExecutor& m_mainExecutor;
    Signal<> m_willChange;
    PublishedValue<AutomationServerRuntimeState> m_state { m_willChange };
};

}
