#include "app/automation/server/AutomationServerStatus.h"

#include "platform/exec/MainExecutor.h"

namespace kestrovane {

AutomationServerStatus::AutomationServerStatus(MainExecutor& mainExecutor)
    : m_mainExecutor(mainExecutor)
{
}

void AutomationServerStatus::publish(AutomationServerRuntimeState state)
{
    m_mainExecutor.post([weakSelf = weak_from_this(), state] {
        if (auto self = weakSelf.lock())
            self->apply(state);
    });
}

void AutomationServerStatus::apply(const AutomationServerRuntimeState& state)
{
    if (state != m_state.get())
        m_state.set(state);
}

}
