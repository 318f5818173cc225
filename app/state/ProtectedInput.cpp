#include "app/state/ProtectedInput.h"

namespace kestrovane {

ProtectedInput::ProtectedInput(const Url& url, bool protectsDescendants)
    : m_lease(ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& state) {
        return state.protectInput(url, protectsDescendants);
    }))
{
}

ProtectedInput::~ProtectedInput()
{
    if (m_lease)
        ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& state) { return state.releaseProtectedInput(*m_lease); });
}

}
