#include "app/editor/VideoExportRunSnapshot.h"

#include "app/editor/EditorViewModel.h"

#include <utility>

namespace kestrovane {

namespace {

std::set<VideoExportDefaultField> editedFieldsOfSession(const EditorViewModel& editor, const std::optional<Uuid>& sessionID)
{
    const bool isMarkedCurrentSession = sessionID && *sessionID == editor.exportSheetSessionID
        && editor.exportSheetManuallyEditedSessionID == sessionID;
    return isMarkedCurrentSession ? editor.exportSheetEditedVideoDefaultFields : std::set<VideoExportDefaultField> {};
}

long long gifLoopCount(GIFLoopMode mode)
{
    return mode == GIFLoopMode::once ? 1 : 0;
}

}

VideoExportRunSnapshot::VideoExportRunSnapshot(const EditorViewModel& editor, std::optional<Uuid> sessionID)
    : project(*editor.project)
    , settings(editor.currentVideoExportDefaultsBaseline())
    , gifLoopMode(*editor.gifLoopMode)
    , sessionID(sessionID)
    , editedDefaultFields(editedFieldsOfSession(editor, sessionID))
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
