#include "app/editor/EditorViewModel.h"

#include "app/editor/look/EditorLook.h"

namespace kestrovane {

VideoExportDefaultsBaseline EditorViewModel::currentVideoExportDefaultsBaseline() const
{
    return { *m_look->exportPreset(), *exportFormat, *exportResolution, *exportVideoQualityPercent, *exportGifQualityPercent };
}

void EditorViewModel::markExportSheetSettingsEdited(const std::set<VideoExportDefaultField>& fields, std::optional<Uuid> sessionID)
{
    if (fields.empty())
        return;
    const Uuid session = sessionID.value_or(exportSheetSessionID);
    // A late call of a sheet that has closed must not mark the session that followed it.
    if (session != exportSheetSessionID)
        return;
    exportSheetManuallyEditedSessionID = session;
    exportSheetEditedVideoDefaultFields.insert(fields.begin(), fields.end());
}

void EditorViewModel::endExportSheetSession(std::optional<Uuid> sessionID)
{
    if (!sessionID || *sessionID != exportSheetSessionID)
        return;
    // A fresh identifier makes every later call that carries the old one stale.
    exportSheetSessionID = Uuid::random();
    exportSheetManuallyEditedSessionID.reset();
    exportSheetEditedVideoDefaultFields.clear();
}

}
