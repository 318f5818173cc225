#include "app/editor/ImageExportRunSnapshot.h"

#include "app/editor/EditorViewModel.h"

namespace kestrovane {

ImageExportRunSnapshot::ImageExportRunSnapshot(const EditorViewModel& editor)
    : project(*editor.project)
    , sourceImage(*editor.sourceImage)
    , mosaicRegions(*editor.mosaicRegions)
    , mosaicBlockSize(*editor.mosaicBlockSize)
    , mosaicStyle(*editor.mosaicStyle)
    , settings(editor.currentVideoExportDefaultsBaseline())
    , widthPx(*editor.imageExportWidthPx)
    , scalePreset(*editor.imageExportScalePreset)
    , jpegQuality(*editor.jpegQuality)
    , resolutionScale(editor.imageExportResolutionScaleForExport())
{
}

}
