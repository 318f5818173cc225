#pragma once

#include "app/model/project/ProjectDocument.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/package/ProjectBundleIO.h"

#include <cstdint>
#include <memory>
#include <vector>

class QImage;

namespace kestrovane {

// What one queued save writes, captured when the save was asked for. Copies share the same read
// leases; they stay open until the save ends and releases them, or the last copy is dropped.
struct ProjectSaveRequestSnapshot {
    ProjectDocument document;
    std::shared_ptr<const QImage> sourceImage; // the screenshot image the editor held, immutable
    std::uint64_t dirtyGeneration = 0;
    std::vector<ExportOutputPathRegistry::ProtectedInputSpec> inputSpecs;
    ProjectBundleIO::AssetReadLeases bundleAssetReadLeasesByPath;

    // Closes every lease's descriptor (each once, however often this is called); the map keeps the
    // closed leases.
    void releaseBundleAssetReadLeases() const;
};

}
