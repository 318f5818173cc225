#include "app/editor/EditorViewModel.h"
#include "app/editor/zoom/EditorZoom.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorLogs.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/editor/look/EditorCrop.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// An Escape this close to a popover's dismissal is the one that dismissed it, not a step back.
constexpr double popoverDismissalEscapeWindowSeconds = 0.2;

bool isOwnModeTool(std::optional<DrawTool> tool)
{
    return tool == DrawTool::crop || tool == DrawTool::ocrText || tool == DrawTool::mosaic;
}

}

bool EditorViewModel::isAnnotationModeActive() const
{
    const auto tool = activeDrawTool.get();
    if (isOwnModeTool(tool))
        return false;
    if (selectedAnnotation() || !selectedVideoAnnotationChipMemberIDs->empty())
        return true;
    return tool.has_value();
}

bool EditorViewModel::isVideoAnnotationModeActive() const
{
    return project->mediaKind == MediaKind::video && isAnnotationModeActive();
}

bool EditorViewModel::isVideoAnnotationCanvasEditing() const
{
    if (isVideoAnnotationModeActive())
        return true;
    return project->mediaKind == MediaKind::video && activeDrawTool.get() == DrawTool::mosaic;
}

bool EditorViewModel::showsVideoDrawToolbar() const
{
    if (project->mediaKind == MediaKind::screenshot)
        return false;
    return isVideoAnnotationModeActive() || isOwnModeTool(activeDrawTool.get());
}

bool EditorViewModel::hasVideoAnnotationSelection() const
{
    return selectedAnnotationId->has_value() || !selectedVideoAnnotationChipMemberIDs->empty();
}

void EditorViewModel::setAnnotationControlKeyboardFocus(const Uuid& id, bool focused)
{
    if (focused)
        annotationControlKeyboardFocusID = id;
    else if (annotationControlKeyboardFocusID == id)
        annotationControlKeyboardFocusID.reset();
}

// Space stays with playback on a video, where a focused control would otherwise swallow it.
bool EditorViewModel::annotationControlsOwnKeyboardEvent(std::uint16_t keyCode, double timestamp) const
{
    if (isAnnotationControlPopoverPresented)
        return true;
    if (annotationControlKeyboardFocusID) {
        if (keyCode == returnKeyCode)
            return true;
        if (keyCode == spaceKeyCode && project->mediaKind == MediaKind::screenshot)
            return true;
        if (keyCode != escapeKeyCode)
            return false;
    }
    if (keyCode != escapeKeyCode)
        return false;
    return std::abs(timestamp - annotationControlPopoverDismissedAt) < popoverDismissalEscapeWindowSeconds;
}

void EditorViewModel::finishAnnotationTextInput()
{
    if (!commitAnnotationTextInput)
        return;
    const auto countBefore = project->annotations.size();
    // The canvas may uninstall the operation while it runs.
    const auto commit = commitAnnotationTextInput;
    commit();
    if (project->annotations.size() > countBefore)
        selectAnnotation(project->annotations.back().id, std::nullopt);
}

// Typed text reaches the project before the tool changes, so it is not lost with the text field.
void EditorViewModel::activateAnnotationTool(DrawTool tool)
{
    if (project->mediaKind == MediaKind::video) {
        if (tool != DrawTool::crop)
            activateVideoAnnotationTool(tool);
        else if (activeDrawTool.get() != DrawTool::crop)
            m_crop->beginVideoCropMode();
        return;
    }
    finishAnnotationTextInput();
    flushPendingAnnotationEdit();
    selectAnnotation(std::nullopt, std::nullopt);
    activeDrawTool.set(tool);
}

// On a video the insert's reveal selects the annotation.
void EditorViewModel::addDrawnAnnotation(const Annotation& annotation)
{
    const auto prepared = m_annotations->prepareVideoAnnotation(annotation);
    if (!prepared || !insertPreparedAnnotation(*prepared))
        return;
    if (project->mediaKind == MediaKind::screenshot)
        selectAnnotation(annotation.id, std::nullopt);
}

// A non-finite value stored here would make every later save and draft of the project fail to encode.
// Undo puts back whole lists and leaves the selection to the editor's resynchronisation.
bool EditorViewModel::insertPreparedAnnotation(const Annotation& annotation)
{
    if (!annotation.hasFiniteGeometry()) {
        EditorLogs::editor().debug("Refused to insert an annotation with a non-finite coordinate or size");
        return false;
    }
    auto before = project->annotations;
    updateProject([&](Project& changed) { changed.annotations.push_back(annotation); });
    auto after = project->annotations;
    stampUpdatedAt();
    const std::string actionName = std::holds_alternative<Annotation::Mosaic>(annotation.kind)
        ? localizedName(*m_annotations->mosaicStyle())
        : Localizer::shared().localizedString("Annotation");
    registerUndoRedo(
        actionName, [before](EditorViewModel& editor) { editor.setAnnotationsFromUndo(before); },
        [after](EditorViewModel& editor) { editor.setAnnotationsFromUndo(after); });
    m_objectWillChange.emit();
    if (project->mediaKind == MediaKind::video)
        m_annotations->revealNewVideoAnnotation(annotation);
    return true;
}

void EditorViewModel::setAnnotationsFromUndo(const std::vector<Annotation>& annotations)
{
    updateProject([&](Project& changed) { changed.annotations = annotations; });
    stampUpdatedAt();
    m_objectWillChange.emit();
}

void EditorViewModel::addNumberAnnotation(const Point& position)
{
    addDrawnAnnotation({
        .id = Uuid::random(),
        .kind = Annotation::Number { .value = m_annotations->nextAnnotationNumber(), .position = position, .size = *m_toolDefaults->annotationNumberSize() },
        .color = *m_toolDefaults->numberColor(),
        .lineWidth = annotationLineWidth(),
        .textBackground = true,
    });
}

// The drag has already written the annotation live; this only files the step. A value from before
// the drag that could not be stored is not put back by undo either.
void EditorViewModel::commitAnnotationMove(const Uuid& id, const Annotation& original)
{
    const auto current = std::ranges::find(project->annotations, id, &Annotation::id);
    if (current == project->annotations.end() || *current == original)
        return;
    if (!original.hasFiniteGeometry()) {
        EditorLogs::editor().debug("Refused to record a move from a non-finite coordinate or size");
        return;
    }
    Annotation before = original;
    before.id = id;
    const Annotation after = *current;
    registerUndoRedo(
        Localizer::shared().localizedString("Move"),
        [before](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo({ before }); },
        [after](EditorViewModel& editor) { editor.replaceAnnotationsFromUndo({ after }); });
    stampUpdatedAt();
}

// The next badge or text is drawn at the size just chosen by hand; that default follows the resize
// and has no step of its own.
void EditorViewModel::commitAnnotationResize(const Uuid& id, const Annotation& original)
{
    commitAnnotationMove(id, original);
    const auto current = std::ranges::find(project->annotations, id, &Annotation::id);
    if (current == project->annotations.end())
        return;
    const auto* numberBefore = std::get_if<Annotation::Number>(&original.kind);
    const auto* numberAfter = std::get_if<Annotation::Number>(&current->kind);
    if (numberBefore && numberAfter && numberBefore->size != numberAfter->size)
        m_toolDefaults->annotationNumberSize().set(numberAfter->size);
    const auto* textBefore = std::get_if<Annotation::Text>(&original.kind);
    const auto* textAfter = std::get_if<Annotation::Text>(&current->kind);
    if (textBefore && textAfter && textBefore->fontSize != textAfter->fontSize)
        m_toolDefaults->annotationFontSize().set(textAfter->fontSize);
}

EditorViewModel::AnnotationListState EditorViewModel::annotationListState() const
{
    return { project->annotations, selectedAnnotationId.get(), editSnapshot };
}

// Setting the identifier runs its observer, which brings the other selections in line.
void EditorViewModel::restoreAnnotationListState(const AnnotationListState& state)
{
    updateProject([&](Project& changed) { changed.annotations = state.annotations; });
    selectedAnnotationId.set(state.selectedAnnotationId);
    editSnapshot = state.editSnapshot;
    stampUpdatedAt();
    m_objectWillChange.emit();
}

void EditorViewModel::registerAnnotationListUndo(const std::string& actionName, AnnotationListState before, AnnotationListState after)
{
    registerUndoRedo(
        actionName, [before = std::move(before)](EditorViewModel& editor) { editor.restoreAnnotationListState(before); },
        [after = std::move(after)](EditorViewModel& editor) { editor.restoreAnnotationListState(after); });
}

// A selection whose annotation went goes with it, and so does its edit snapshot.
void EditorViewModel::removeAnnotationsAsStep(const std::string& actionName, const std::function<void(std::vector<Annotation>&)>& remove)
{
    auto before = annotationListState();
    updateProject([&](Project& changed) { remove(changed.annotations); });
    if (const auto selected = selectedAnnotationId.get(); selected && !hasAnnotation(*selected)) {
        selectedAnnotationId.set(std::nullopt);
        editSnapshot.reset();
    }
    auto after = annotationListState();
    stampUpdatedAt();
    registerAnnotationListUndo(actionName, std::move(before), std::move(after));
    m_objectWillChange.emit();
}

bool EditorViewModel::hasAnnotation(const Uuid& id) const
{
    return std::ranges::find(project->annotations, id, &Annotation::id) != project->annotations.end();
}

// The edit in progress is filed first, as a step of its own below the deletion.
void EditorViewModel::removeAnnotation(const Uuid& id)
{
    if (!hasAnnotation(id))
        return;
    flushPendingAnnotationEdit();
    if (!hasAnnotation(id))
        return;
    removeAnnotationsAsStep(Localizer::shared().localizedString("Delete Annotation"),
        [&](std::vector<Annotation>& annotations) { std::erase_if(annotations, [&](const Annotation& a) { return a.id == id; }); });
}

// No flush first: a scheduled commit that fires later finds its snapshot gone and files nothing.
void EditorViewModel::clearAnnotations()
{
    if (project->annotations.empty())
        return;
    removeAnnotationsAsStep(Localizer::shared().localizedString("Clear Annotations"),
        [](std::vector<Annotation>& annotations) { annotations.clear(); });
}

void EditorViewModel::stepBackAnnotationEditing()
{
    if (m_zoom->selectedZoomSpanId().get()) {
        m_zoom->selectedZoomSpanId().set(std::nullopt);
        return;
    }
    const auto tool = activeDrawTool.get();
    const bool toolIsActive = tool && *tool != DrawTool::select;
    if (!toolIsActive && !hasVideoAnnotationSelection()) {
        finishAnnotationEditing();
        return;
    }
    selectAnnotation(std::nullopt, std::nullopt);
    selectedVideoAnnotationChipMemberIDs.set({});
    if (toolIsActive)
        activeDrawTool.set(DrawTool::select);
}

// Typed text and a pending edit are committed before the selection and the tool go.
void EditorViewModel::finishAnnotationEditing()
{
    finishAnnotationTextInput();
    flushPendingAnnotationEdit();
    selectAnnotation(std::nullopt, std::nullopt);
    selectedVideoAnnotationChipMemberIDs.set({});
    activeDrawTool.set(std::nullopt);
    videoAnnotationEditingID.set(std::nullopt);
    if (*isVideoAnnotationMotionScopeShown)
        isVideoAnnotationMotionScopeShown.set(false);
}

void EditorViewModel::activateMosaicTool(MosaicStyle style)
{
    if (project->mediaKind == MediaKind::video) {
        if (*m_annotations->mosaicStyle() != style)
            m_annotations->setMosaicStyle(style);
        activateVideoAnnotationTool(DrawTool::mosaic);
        return;
    }
    finishAnnotationTextInput();
    flushPendingAnnotationEdit();
    selectAnnotation(std::nullopt, std::nullopt);
    if (*m_annotations->mosaicStyle() != style)
        m_annotations->setMosaicStyle(style);
    activeDrawTool.set(DrawTool::mosaic);
}

}
