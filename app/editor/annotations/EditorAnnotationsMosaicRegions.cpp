#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/annotations/editing/MosaicMarks.h"
#include "app/editor/core/EditorCore.h"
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
std::optional<std::int64_t> EditorAnnotations::addMosaicRegion(const Rect& rect)
{
    if (!isFinite(rect)) {
        EditorLogs::editor().debug("Refused a mosaic region with a non-finite coordinate or size");
        return std::nullopt;
    }
    if (!(std::abs(rect.width) > smallestMosaicRegionSide) || !(std::abs(rect.height) > smallestMosaicRegionSide))
        return std::nullopt;
    auto before = *m_mosaicRegions;
    auto after = before;
    after.push_back(rect);
    m_mosaicRegions.set(after);
    const auto index = static_cast<std::int64_t>(after.size()) - 1;
    registerMosaicRegionsUndo("Mosaic", std::move(before), std::move(after));
    updatePixelatedImage();
    return index;
}

void EditorAnnotations::removeMosaicRegion(std::int64_t index)
{
    if (!inRange(index, *m_mosaicRegions))
        return;
    auto before = *m_mosaicRegions;
    auto after = before;
    after.erase(after.begin() + index);
    m_mosaicRegions.set(after);
    updatePixelatedImage();
    registerMosaicRegionsUndo("Delete Mosaic", std::move(before), std::move(after));
    m_core.objectWillChange().emit();
}

// The gesture already wrote the moved rectangle; moving does not change the filtered image, so the
// preview stays. A gesture that produced a non-finite rectangle is taken back instead of filed.
void EditorAnnotations::commitMosaicMove(std::int64_t index, const Rect& original)
{
    if (!inRange(index, *m_mosaicRegions))
        return;
    const auto position = static_cast<std::size_t>(index);
    if (!isFinite(original)) {
        EditorLogs::editor().debug("Refused to record a mosaic move from a non-finite rectangle");
        return;
    }
    auto before = *m_mosaicRegions;
    before[position] = original;
    if (!isFinite((*m_mosaicRegions)[position])) {
        EditorLogs::editor().debug("Took back a mosaic move to a non-finite rectangle");
        m_mosaicRegions.set(std::move(before));
        return;
    }
    registerMosaicRegionsUndo("Move Mosaic", std::move(before), *m_mosaicRegions);
}

void EditorAnnotations::restoreMosaicRegions(const std::vector<Rect>& regions)
{
    m_mosaicRegions.set(regions);
    updatePixelatedImage();
    m_core.objectWillChange().emit();
}

void EditorAnnotations::registerMosaicRegionsUndo(std::string_view actionName, std::vector<Rect> before, std::vector<Rect> after)
{
    m_core.registerUndoRedo(
        Localizer::shared().localizedString(actionName), [this, before = std::move(before)] { restoreMosaicRegions(before); },
        [this, after = std::move(after)] { restoreMosaicRegions(after); });
}

// Not clamped: the filter keeps any finite size within the image. A non-finite one would make every
// later save fail to encode the editor state and a video's mosaic look, so it is ignored.
void EditorAnnotations::setMosaicBlockSize(double blockSize)
{
    if (!std::isfinite(blockSize)) {
        EditorLogs::editor().debug("Ignored a non-finite mosaic block size");
        return;
    }
    const std::string_view name = *m_mosaicStyle == MosaicStyle::blur ? "Blur Strength" : "Mosaic Size";
    m_core.recordSnapshotUndo(EditorSnapshotUndoKey::mosaicSettings, Localizer::shared().localizedString(name), [&] {
        m_mosaicBlockSize.set(blockSize);
        updatePixelatedImage();
    });
}

// Written even when unchanged, so every call refreshes the preview and re-arms the step's timer.
void EditorAnnotations::setMosaicStyle(MosaicStyle style)
{
    m_core.recordSnapshotUndo(EditorSnapshotUndoKey::mosaicSettings, Localizer::shared().localizedString("Mosaic Style"), [&] {
        m_mosaicStyle.set(style);
        updatePixelatedImage();
    });
}

}
