#pragma once

#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"

#include <optional>

namespace kestrovane {

// The editor's own slot for the output path of the export it runs, whether the export sheet or
// automation started it: at most one lease of the shared output path registry at a time. Its holders
// release it before they let the editor go. Main thread only.
class ExportOutputPathSlot {
public:
    // Takes the output path for the editor's export; nothing, without asking the registry, while the
    // slot holds a lease, and nothing when the path is in use.
    std::optional<ExportOutputPathRegistry::Lease> beginExportOutputPath(const Url& outputURL);
    // Ends the slot's lease when it is this one; a refusal leaves the slot as it is.
    bool releaseExportOutputPath(const ExportOutputPathRegistry::Lease&);
    bool ownsExportOutputPath(const ExportOutputPathRegistry::Lease&) const;
    const std::optional<ExportOutputPathRegistry::Lease>& exportOutputPathLease() const { return m_lease; }

private:
    std::optional<ExportOutputPathRegistry::Lease> m_lease;
};

}
