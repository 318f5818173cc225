#include "app/ui/export/ExportSavePanel.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/model/project/AppPreferences.h"

namespace kestrovane {

ExportSavePanelRequest ExportSavePanelRequest::forExport(const EditorViewModel& viewModel, ExportFormat format,
    const DefaultsReading& defaults)
{
    auto fileType = ExportFormatFileType::forFormat(format);
    const QString base = QString::fromStdString(viewModel.exports().suggestedExportFilenameBase(format));
    return {
        .format = format,
        .fileType = fileType,
        .proposedFileName = fileType.proposedFileName(base),
        .directory = AppPreferences::screenshotSaveDirectory(defaults),
    };
}

}
