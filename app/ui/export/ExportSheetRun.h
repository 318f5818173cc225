#pragma once

#include "app/editor/export/runs/ImageExportLease.h"
#include "app/editor/export/ImageExportRunSnapshot.h"
#include "app/editor/export/runs/VideoExportLease.h"
#include "app/editor/export/VideoExportRunSnapshot.h"
#include "app/model/export/ExportSettings.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/fs/Url.h"

#include <optional>
#include <stop_token>

namespace kestrovane {

class EditorExports;

// One export run of the sheet, fixed once the save panel is confirmed: where it writes, its claim on
// the editor's exports (an image lease for a screenshot, a video lease for a video), what it froze of
// the editor, and, once writing, its own claim on the output path. Shared by the run's task and the
// exporter's callbacks, which outlive the sheet when the sheet goes first. Main thread only.
struct ExportSheetRun {
    Url outputURL;
    std::optional<ImageExportLease> imageLease;
    std::optional<VideoExportLease> videoLease;
    std::optional<VideoExportRunSnapshot> videoSnapshot;
    std::optional<ImageExportRunSnapshot> imageSnapshot;
    ExportFormat format = ExportFormat::mp4;
    // Taken when writing begins; the only output-path lease the run ever gives back.
    std::optional<ExportOutputPathRegistry::Lease> outputPathLease;
    // Asked to stop when the sheet cancels or goes while the run prepares.
    std::stop_source preparation;
    // The exporter's result has been handled.
    bool finished = false;

    // Every export lease the run holds is still the editor's active one (a kind it holds none of passes).
    bool ownsLeases(const EditorExports&) const;
    // The output-path lease is taken and still the editor's.
    bool ownsOutputPath(const EditorExports&) const;
    // Gives back the run's export leases: an image run is cancelled, a video lease released. Leases
    // that are no longer the active ones are left alone.
    void releaseLeases(EditorExports&) const;
    // Gives back the run's own output-path lease while the editor still holds it.
    void releaseOutputPath(EditorExports&) const;
};

}
