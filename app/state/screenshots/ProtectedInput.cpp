#include "app/state/screenshots/ProtectedInput.h"

#include <utility>

namespace kestrovane {

ProtectedInput::ProtectedInput(const Url& url, bool protectsDescendants)
    : m_lease(ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& state) {
        return state.protectInput(url, protectsDescendants);
    }))
{
}

ProtectedInput::~ProtectedInput()
{
    release();
}

void ProtectedInput::release()
{
    if (const auto lease = std::exchange(m_lease, std::nullopt))
        ExportOutputPathRegistry::shared().withState([&](ExportOutputPathRegistry::State& state) { return state.releaseProtectedInput(*lease); });
}

}
