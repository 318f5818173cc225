#include "app/editor/export/VideoExportRunSnapshot.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/export/EditorExports.h"

#include <utility>

namespace kestrovane {

namespace {

std::set<VideoExportDefaultField> editedFieldsOfSession(const EditorExports& exports, const std::optional<Uuid>& sessionID)
{
    const bool isMarkedCurrentSession = sessionID && *sessionID == exports.exportSheetSessionID()
        && exports.exportSheetManuallyEditedSessionID() == sessionID;
    return isMarkedCurrentSession ? exports.exportSheetEditedVideoDefaultFields() : std::set<VideoExportDefaultField> {};
}

long long gifLoopCount(GIFLoopMode mode)
{
    return mode == GIFLoopMode::once ? 1 : 0;
}

}

VideoExportRunSnapshot::VideoExportRunSnapshot(const EditorExports& exports, std::optional<Uuid> sessionID)
    : project(*exports.m_core.project)
    , settings(exports.currentVideoExportDefaultsBaseline())
    , gifLoopMode(*exports.m_gifLoopMode)
    , sessionID(sessionID)
    , editedDefaultFields(editedFieldsOfSession(exports, sessionID))
{
}

void exportSnapshot(VideoExporting& exporter, const VideoExportRunSnapshot& snapshot, const Url& outputURL,
    const ExportOutputPathRegistry::Lease& outputPathLease, SharedRecoveryProcessLease* sharedRecoveryProcessLease,
    VideoExporting::ProgressHandler progressHandler, VideoExporting::FallbackRetry onFallbackRetry, VideoExporting::Completion completion)
{
    const VideoExportDefaultsBaseline& settings = snapshot.settings;
    exporter.exportProject(snapshot.project, settings.preset, settings.format, scaleFactor(settings.resolution), settings.videoQualityPercent,
        settings.gifQualityPercent, gifLoopCount(snapshot.gifLoopMode), outputURL, outputPathLease, sharedRecoveryProcessLease,
        std::move(progressHandler), std::move(onFallbackRetry), std::move(completion));
}

}
