#include "app/editor/EditorViewModel.h"

#include "app/editor/VideoExportRunSnapshot.h"

namespace kestrovane {

void EditorViewModel::prepareCaptionInputForVideoExport()
{
    requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
}

// One assignment per field, so observers see each change; the run's own copy of the project is not
// written back, since the user may have edited the project while the run worked.
void EditorViewModel::applySuccessfulVideoExportMetadata(const VideoExportRunSnapshot& snapshot)
{
    recordLastExportSettings(snapshot.settings);
}

void EditorViewModel::recordLastExportSettings(const VideoExportDefaultsBaseline& settings)
{
    updateProject([&](Project& changed) { changed.lastExportPreset = settings.preset; });
    updateProject([&](Project& changed) { changed.lastExportFormat = settings.format; });
    updateProject([&](Project& changed) { changed.lastExportVideoQualityPercent = settings.videoQualityPercent; });
    updateProject([&](Project& changed) { changed.lastGifQualityPercent = settings.gifQualityPercent; });
    updateProject([&](Project& changed) { changed.lastExportResolution = settings.resolution; });
}

}
