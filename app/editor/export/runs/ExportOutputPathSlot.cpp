#include "app/editor/export/runs/ExportOutputPathSlot.h"

namespace kestrovane {

std::optional<ExportOutputPathRegistry::Lease> ExportOutputPathSlot::beginExportOutputPath(const Url& outputURL)
{
    if (m_lease)
        return std::nullopt;
    auto lease = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.acquire(outputURL); });
    if (lease)
        m_lease = lease;
    return lease;
}

bool ExportOutputPathSlot::releaseExportOutputPath(const ExportOutputPathRegistry::Lease& lease)
{
    if (m_lease != lease)
        return false;
    if (!ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(lease); }))
        return false;
    m_lease.reset();
    return true;
}

bool ExportOutputPathSlot::ownsExportOutputPath(const ExportOutputPathRegistry::Lease& lease) const
{
    return m_lease == lease && ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.owns(lease); });
}

}
