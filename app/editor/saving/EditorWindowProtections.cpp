#include "app/editor/saving/EditorWindowProtections.h"

namespace kestrovane {

void EditorWindowProtections::releaseInputProtectionLeases(const std::vector<ExportOutputPathRegistry::ProtectedInputLease>& leases)
{
    for (const auto& lease : leases)
        ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.releaseProtectedInput(lease); });
}

}
