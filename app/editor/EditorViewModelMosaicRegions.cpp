#include "app/editor/EditorViewModel.h"

#include "app/editor/annotations/MosaicMarks.h"
#include "app/editor/core/EditorLogs.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <cmath>
#include <string_view>

namespace kestrovane {

namespace {

// A region is part of the document's editor state: a non-finite one would make every later save and
// draft of the project fail to encode.
bool isFinite(const Rect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) && std::isfinite(rect.height);
}

bool inRange(std::int64_t index, const std::vector<Rect>& regions)
{
    return index >= 0 && static_cast<std::size_t>(index) < regions.size();
}

}

// A negative width or height is kept as given; only its magnitude must clear the threshold.
std::optional<std::int64_t> EditorViewModel::addMosaicRegion(const Rect& rect)
{
    if (!isFinite(rect)) {
        EditorLogs::editor().debug("Refused a mosaic region with a non-finite coordinate or size");
        return std::nullopt;
    }
    if (!(std::abs(rect.width) > smallestMosaicRegionSide) || !(std::abs(rect.height) > smallestMosaicRegionSide))
        return std::nullopt;
    auto before = *mosaicRegions;
    auto after = before;
    after.push_back(rect);
    mosaicRegions.set(after);
    const auto index = static_cast<std::int64_t>(after.size()) - 1;
    registerMosaicRegionsUndo("Mosaic", std::move(before), std::move(after));
    updatePixelatedImage();
    return index;
}

void EditorViewModel::removeMosaicRegion(std::int64_t index)
{
    if (!inRange(index, *mosaicRegions))
        return;
    auto before = *mosaicRegions;
    auto after = before;
    after.erase(after.begin() + index);
    mosaicRegions.set(after);
    updatePixelatedImage();
    registerMosaicRegionsUndo("Delete Mosaic", std::move(before), std::move(after));
    m_objectWillChange.emit();
}

// The gesture already wrote the moved rectangle; moving does not change the filtered image, so the
// preview stays. A gesture that produced a non-finite rectangle is taken back instead of filed.
void EditorViewModel::commitMosaicMove(std::int64_t index, const Rect& original)
{
    if (!inRange(index, *mosaicRegions))
        return;
    const auto position = static_cast<std::size_t>(index);
    if (!isFinite(original)) {
        EditorLogs::editor().debug("Refused to record a mosaic move from a non-finite rectangle");
        return;
    }
    auto before = *mosaicRegions;
    before[position] = original;
    if (!isFinite((*mosaicRegions)[position])) {
        EditorLogs::editor().debug("Took back a mosaic move to a non-finite rectangle");
        mosaicRegions.set(std::move(before));
        return;
    }
    registerMosaicRegionsUndo("Move Mosaic", std::move(before), *mosaicRegions);
}

void EditorViewModel::restoreMosaicRegions(const std::vector<Rect>& regions)
{
    mosaicRegions.set(regions);
    updatePixelatedImage();
    m_objectWillChange.emit();
}

void EditorViewModel::registerMosaicRegionsUndo(std::string_view actionName, std::vector<Rect> before, std::vector<Rect> after)
{
    registerUndoRedo(
        Localizer::shared().localizedString(actionName),
        [before = std::move(before)](EditorViewModel& editor) { editor.restoreMosaicRegions(before); },
        [after = std::move(after)](EditorViewModel& editor) { editor.restoreMosaicRegions(after); });
}

// Not clamped: the filter keeps any finite size within the image. A non-finite one would make every
// later save fail to encode the editor state and a video's mosaic look, so it is ignored.
void EditorViewModel::setMosaicBlockSize(double blockSize)
{
    if (!std::isfinite(blockSize)) {
        EditorLogs::editor().debug("Ignored a non-finite mosaic block size");
        return;
    }
    const std::string_view name = *mosaicStyle == MosaicStyle::blur ? "Blur Strength" : "Mosaic Size";
    recordSnapshotUndo(EditorSnapshotUndoKey::mosaicSettings, Localizer::shared().localizedString(name), [&] {
        mosaicBlockSize.set(blockSize);
        updatePixelatedImage();
    });
}

// Written even when unchanged, so every call refreshes the preview and re-arms the step's timer.
void EditorViewModel::setMosaicStyle(MosaicStyle style)
{
    recordSnapshotUndo(EditorSnapshotUndoKey::mosaicSettings, Localizer::shared().localizedString("Mosaic Style"), [&] {
        mosaicStyle.set(style);
        updatePixelatedImage();
    });
}

void EditorViewModel::activateMosaicTool(MosaicStyle style)
{
    if (project->mediaKind == MediaKind::video) {
        if (*mosaicStyle != style)
            setMosaicStyle(style);
        activateVideoAnnotationTool(DrawTool::mosaic);
        return;
    }
    finishAnnotationTextInput();
    flushPendingAnnotationEdit();
    selectAnnotation(std::nullopt, std::nullopt);
    if (*mosaicStyle != style)
        setMosaicStyle(style);
    activeDrawTool.set(DrawTool::mosaic);
}

}
