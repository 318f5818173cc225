#pragma once

#include "app/editor/export/VideoExportDefaultField.h"
#include "app/editor/export/VideoExportDefaultsBaseline.h"
#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "app/storage/exports/VideoExporting.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <set>

namespace kestrovane {

class EditorExports;

// The inputs of one video export, frozen when it starts: the user goes on editing while the run works
// on the project and the settings it began with. It holds nothing of the editor. The exporter reads the
// project and the settings; the session and its edited fields tell the completion which defaults the
// user chose by hand.
struct VideoExportRunSnapshot {
    // Reads the editor once. The edited fields come along only for the editor's current sheet session,
    // and only when the user changed a default field in it; automation passes no session.
    VideoExportRunSnapshot(const EditorExports&, std::optional<Uuid> sessionID);

    const Project project;
    const VideoExportDefaultsBaseline settings;
    const GIFLoopMode gifLoopMode;
    const std::optional<Uuid> sessionID;
    const std::set<VideoExportDefaultField> editedDefaultFields;
};

// Hands the run to the exporter with the snapshot's project and settings, at the scale of its
// resolution and with its loop mode as a loop count (0 repeats for ever). The output-path lease is the
// caller's own on `outputURL`, so the exporter checks it rather than taking a new one. Returns at once;
// every outcome arrives through the completion, except that a run cancelled while still active
// delivers none.
void exportSnapshot(VideoExporting&, const VideoExportRunSnapshot&, const Url& outputURL,
    const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease,
    VideoExporting::ProgressHandler progressHandler, VideoExporting::FallbackRetry onFallbackRetry, VideoExporting::Completion completion);

}
