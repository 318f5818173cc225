#include "app/editor/export/EditorExports.h"

#include "app/editor/core/EditorCore.h"

namespace kestrovane {

VideoExportDefaultsBaseline EditorExports::currentVideoExportDefaultsBaseline() const
{
    return { m_host.exportPreset(), *m_exportFormat, *m_exportResolution, *m_exportVideoQualityPercent, *m_exportGifQualityPercent };
}

void EditorExports::markExportSheetSettingsEdited(const std::set<VideoExportDefaultField>& fields, std::optional<Uuid> sessionID)
{
    if (fields.empty())
        return;
    const Uuid session = sessionID.value_or(m_exportSheetSessionID);
    // A late call of a sheet that has closed must not mark the session that followed it.
    if (session != m_exportSheetSessionID)
        return;
    m_exportSheetManuallyEditedSessionID = session;
    m_exportSheetEditedVideoDefaultFields.insert(fields.begin(), fields.end());
}

// A fresh identifier makes every later call that carries the old one stale.
Uuid EditorExports::beginExportSheetSession()
{
    m_exportSheetSessionID = Uuid::random();
    m_exportSheetManuallyEditedSessionID.reset();
    m_exportSheetEditedVideoDefaultFields.clear();
    return m_exportSheetSessionID;
}

void EditorExports::endExportSheetSession(std::optional<Uuid> sessionID)
{
    if (sessionID && *sessionID == m_exportSheetSessionID)
        beginExportSheetSession();
}

}
