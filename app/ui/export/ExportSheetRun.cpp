#include "app/ui/export/ExportSheetRun.h"

#include "app/editor/export/EditorExports.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"

namespace kestrovane {

bool ExportSheetRun::ownsLeases(const EditorExports& exports) const
{
    if (imageLease && !exports.imageExportOwnership().owns(*imageLease))
        return false;
    return !videoLease || exports.videoExportOwnership().owns(*videoLease);
}

bool ExportSheetRun::ownsOutputPath(const EditorExports& exports) const
{
    return outputPathLease && exports.outputPath().ownsExportOutputPath(*outputPathLease);
}

void ExportSheetRun::releaseLeases(EditorExports& exports) const
{
    if (imageLease)
        exports.cancelImageExport(*imageLease);
    if (videoLease)
        exports.videoExportOwnership().release(*videoLease);
}

void ExportSheetRun::releaseOutputPath(EditorExports& exports) const
{
    if (ownsOutputPath(exports))
        exports.outputPath().releaseExportOutputPath(*outputPathLease);
}

}
