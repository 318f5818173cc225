#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/screenshot/EditorScreenshot.h"
#include "app/editor/screenshot/ScreenshotTextRecognition.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/editor/keys/EditorKeyEvent.h"
#include "platform/error/ErrorDescription.h"
#include "platform/text/Localizer.h"

#include <QMenu>

#include <cmath>

namespace kestrovane {

namespace {

// Paste and Duplicate place the copy this far right of and below the original, in view points.
constexpr double pasteStep = 12;

std::string localized(const char* text) { return Localizer::shared().localizedString(text); }

}

void AnnotationCanvasInputs::defaultRequireReadyForNewOperation() { SharedRecoveryProcessLease::shared().requireReadyForNewOperation(); }

void AnnotationCanvasView::installDefaultClipboardRoutines()
{
    if (!m_routines.annotationContextMenu)
        m_routines.annotationContextMenu = [this](QMenu& menu) { AnnotationCanvasMenuItem::fill(menu, annotationContextMenu()); };
}

bool AnnotationCanvasView::handleCanvasClipboardShortcut(const EditorKeyEvent& event)
{
    const TimelineKeyChord& chord = event.chord;
    if (!chord.command || chord.shift || chord.control || chord.option || event.characters.empty())
        return false;
    const QString characters = QString::fromStdString(event.characters).toLower();
    EditorAnnotations& annotations = m_viewModel->annotations();
    if (characters == QLatin1String("c")) {
        if (const std::optional<std::size_t> index = m_state.selectedMosaicIndex)
            if (annotations.copyMosaicRegion(static_cast<std::int64_t>(*index)))
                return true;
        if (annotations.copySelectedAnnotation())
            return true;
        return *m_viewModel->activeDrawTool == DrawTool::ocrText && copyRecognizedText();
    }
    if (characters == QLatin1String("v"))
        return annotations.copiedCanvasItem() && pasteCopiedCanvasItem();
    return false;
}

// A refused lease is told as the copy's feedback and takes the key, as does a copy the clipboard did
// not take: another copy handler must not act on the key instead.
bool AnnotationCanvasView::copyRecognizedText()
{
    EditorExports& exports = m_viewModel->exports();
    try {
        if (m_inputs.requireReadyForNewOperation)
            m_inputs.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        exports.showCopyFeedback(errorDescription(error));
        return true;
    }
    if (m_viewModel->project->mediaKind != MediaKind::screenshot)
        return false;
    ScreenshotTextRecognition& recognition = m_viewModel->screenshot().textRecognition();
    const std::vector<RecognizedTextFragment> selected = recognition.selectedRecognizedTextFragments();
    if (selected.empty())
        return false;
    const bool copied = recognition.copyRecognizedTextFragments(selected);
    exports.showCopyFeedback(localized(copied ? EditorExports::copiedFeedback : EditorExports::copyFailedFeedback));
    return true;
}

std::optional<Point> AnnotationCanvasView::pasteOffset() const
{
    const double scale = annotationGeometry().renderScale;
    const double width = m_inputs.contentSize.width * scale;
    const double height = m_inputs.contentSize.height * scale;
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return std::nullopt;
    return Point { pasteStep / std::max(1.0, width), pasteStep / std::max(1.0, height) };
}

bool AnnotationCanvasView::pasteCopiedCanvasItem()
{
    const std::optional<Point> offset = pasteOffset();
    if (!offset)
        return false;
    const std::optional<CanvasPasteResult> pasted = m_viewModel->annotations().pasteCopiedCanvasItem(*offset);
    if (!pasted)
        return false;
    if (const auto* region = std::get_if<CanvasPasteResult::PastedMosaicRegion>(&pasted->value))
        m_state.selectedMosaicIndex = region->index >= 0 ? std::optional(static_cast<std::size_t>(region->index)) : std::nullopt;
    else
        m_state.selectedMosaicIndex.reset();
    update();
    return true;
}

std::optional<AnnotationCanvasMenuItem> AnnotationCanvasView::pasteCanvasItemButton()
{
    if (!m_viewModel->annotations().copiedCanvasItem())
        return std::nullopt;
    return AnnotationCanvasMenuItem { localized("Paste"), "Ctrl+V", AnnotationCanvasMenuItem::Role::normal, [this] { pasteCopiedCanvasItem(); } };
}

// Built afresh each time it opens. The actions keep the region (with its rectangle) or the annotation
// they were built for: the menu's own event loop may let the list change meanwhile, and an action then
// leaves a region that is no longer the one shown alone.
std::vector<AnnotationCanvasMenuItem> AnnotationCanvasView::annotationContextMenu()
{
    if (m_inputs.layerMode == AnnotationCanvasLayerMode::committedAnnotations)
        return {};
    using Item = AnnotationCanvasMenuItem;
    using Role = Item::Role;
    EditorAnnotations& annotations = m_viewModel->annotations();
    std::vector<Item> items;
    const auto addPaste = [&] {
        if (std::optional<Item> paste = pasteCanvasItemButton())
            items.push_back(std::move(*paste));
    };
    const auto duplicate = [this] {
        if (const std::optional<Point> offset = pasteOffset())
            m_viewModel->annotations().duplicateSelectedCanvasAnnotation(*offset);
        m_state.selectedMosaicIndex.reset();
        update();
    };
    const bool isVideo = m_viewModel->project->mediaKind == MediaKind::video;
    if (const std::optional<std::size_t> index = validSelectedMosaicIndex()) {
        const Rect shown = (*annotations.mosaicRegions())[*index];
        const auto stillShown = [this, index = *index, shown] {
            const std::vector<Rect>& regions = *m_viewModel->annotations().mosaicRegions();
            return index < regions.size() && regions[index] == shown;
        };
        items.push_back({ localized("Copy"), "Ctrl+C", Role::normal, [this, index = *index, stillShown] {
                             if (stillShown())
                                 m_viewModel->annotations().copyMosaicRegion(static_cast<std::int64_t>(index));
                         } });
        addPaste();
        items.push_back(Item::separator());
        items.push_back({ localized("Delete"), {}, Role::destructive, [this, index = *index, stillShown] {
                             if (!stillShown())
                                 return;
                             m_viewModel->annotations().removeMosaicRegion(static_cast<std::int64_t>(index));
                             m_state.selectedMosaicIndex.reset();
                             update();
                         } });
        items.push_back(Item::separator());
    } else if (const std::optional<Uuid> selected = *annotations.selectedAnnotationId()) {
        items.push_back({ localized("Copy"), "Ctrl+C", Role::normal, [this] { m_viewModel->annotations().copySelectedAnnotation(); } });
        addPaste();
        items.push_back({ localized("Duplicate"), {}, Role::normal, duplicate });
        items.push_back(Item::separator());
        items.push_back({ localized("Delete"), {}, Role::destructive, [this, id = *selected] {
                             m_viewModel->annotations().removeAnnotation(id);
                             m_viewModel->annotations().selectAnnotation(std::nullopt, std::nullopt);
                         } });
        items.push_back(Item::separator());
    } else if (isVideo && !annotations.selectedVideoAnnotationChipMembers().empty()) {
        addPaste();
        items.push_back({ localized("Duplicate"), {}, Role::normal, duplicate });
        items.push_back(Item::separator());
    } else if (annotations.copiedCanvasItem()) {
        addPaste();
        items.push_back(Item::separator());
    }
    if (m_viewModel->canUndo())
        items.push_back({ localized("Undo"), "Ctrl+Z", Role::normal, [this] { m_viewModel->performUndo(); } });
    if (!isVideo && !annotations.annotations().empty()) {
        items.push_back(Item::separator());
        items.push_back({ localized("Clear All"), {}, Role::destructive, [this] { m_viewModel->annotations().clearAnnotations(); } });
    } else if (isVideo && !annotations.visibleClearableVideoAnnotationIDs().empty()) {
        items.push_back(Item::separator());
        items.push_back({ localized("Delete Visible Annotations"), {}, Role::destructive, [this] {
                             EditorAnnotations& editing = m_viewModel->annotations();
                             editing.removeVideoAnnotations(editing.visibleClearableVideoAnnotationIDs(), localized("Delete Visible Annotations"));
                         } });
    }
    return items;
}

}
