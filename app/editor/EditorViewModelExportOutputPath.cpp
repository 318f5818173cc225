#include "app/editor/EditorViewModel.h"

namespace kestrovane {

std::optional<ExportOutputPathRegistry::Lease> EditorViewModel::beginExportOutputPath(const Url& outputURL)
{
    if (exportOutputPathLease)
        return std::nullopt;
    auto lease = ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.acquire(outputURL); });
    if (lease)
        exportOutputPathLease = lease;
    return lease;
}

bool EditorViewModel::releaseExportOutputPath(const ExportOutputPathRegistry::Lease& lease)
{
    if (exportOutputPathLease != lease)
        return false;
    if (!ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.release(lease); }))
        return false;
    exportOutputPathLease.reset();
    return true;
}

bool EditorViewModel::ownsExportOutputPath(const ExportOutputPathRegistry::Lease& lease) const
{
    return exportOutputPathLease == lease && ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.owns(lease); });
}

}
