#include "app/editor/export/ImageExportRunSnapshot.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/export/EditorExports.h"

namespace kestrovane {

ImageExportRunSnapshot::ImageExportRunSnapshot(const EditorExports& exports)
    : project(*exports.m_core.project)
    , sourceImage(exports.m_host.sourceImage())
    , mosaicRegions(exports.m_host.mosaicRegions())
    , mosaicBlockSize(exports.m_host.mosaicBlockSize())
    , mosaicStyle(exports.m_host.mosaicStyle())
    , settings(exports.currentVideoExportDefaultsBaseline())
    , widthPx(*exports.m_imageExportWidthPx)
    , scalePreset(*exports.m_imageExportScalePreset)
    , jpegQuality(*exports.m_jpegQuality)
    , resolutionScale(exports.imageExportResolutionScaleForExport())
{
}

}
