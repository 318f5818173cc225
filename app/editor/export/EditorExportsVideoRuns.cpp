#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/export/VideoExportRunSnapshot.h"

namespace kestrovane {

void EditorExports::prepareCaptionInputForVideoExport()
{
    m_core.requirePendingEdits(EditorPendingEditRegistry::Reason::export_);
}

// One assignment per field, so observers see each change; the run's own copy of the project is not
// written back, since the user may have edited the project while the run worked.
void EditorExports::applySuccessfulVideoExportMetadata(const VideoExportRunSnapshot& snapshot)
{
    recordLastExportSettings(snapshot.settings);
}

void EditorExports::recordLastExportSettings(const VideoExportDefaultsBaseline& settings)
{
    m_core.updateProject([&](Project& changed) { changed.lastExportPreset = settings.preset; });
    m_core.updateProject([&](Project& changed) { changed.lastExportFormat = settings.format; });
    m_core.updateProject([&](Project& changed) { changed.lastExportVideoQualityPercent = settings.videoQualityPercent; });
    m_core.updateProject([&](Project& changed) { changed.lastGifQualityPercent = settings.gifQualityPercent; });
    m_core.updateProject([&](Project& changed) { changed.lastExportResolution = settings.resolution; });
}

}
