#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/EditorLogs.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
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

bool EditorAnnotations::isAnnotationModeActive() const
{
    const auto tool = m_host.activeDrawTool();
    if (isOwnModeTool(tool))
        return false;
    if (selectedAnnotation() || !m_selectedVideoAnnotationChipMemberIDs->empty())
        return true;
    return tool.has_value();
}

bool EditorAnnotations::isVideoAnnotationModeActive() const
{
    return m_core.project->mediaKind == MediaKind::video && isAnnotationModeActive();
}

bool EditorAnnotations::isVideoAnnotationCanvasEditing() const
{
    if (isVideoAnnotationModeActive())
        return true;
    return m_core.project->mediaKind == MediaKind::video && m_host.activeDrawTool() == DrawTool::mosaic;
}

bool EditorAnnotations::showsVideoDrawToolbar() const
{
    if (m_core.project->mediaKind == MediaKind::screenshot)
        return false;
    return isVideoAnnotationModeActive() || isOwnModeTool(m_host.activeDrawTool());
}

bool EditorAnnotations::hasVideoAnnotationSelection() const
{
    return m_selectedAnnotationId->has_value() || !m_selectedVideoAnnotationChipMemberIDs->empty();
}

void EditorAnnotations::setAnnotationControlKeyboardFocus(const Uuid& id, bool focused)
{
    if (focused)
        m_annotationControlKeyboardFocusID = id;
    else if (m_annotationControlKeyboardFocusID == id)
        m_annotationControlKeyboardFocusID.reset();
}

// Space stays with playback on a video, where a focused control would otherwise swallow it.
bool EditorAnnotations::annotationControlsOwnKeyboardEvent(std::uint16_t keyCode, double timestamp) const
{
    if (m_isAnnotationControlPopoverPresented)
        return true;
    if (m_annotationControlKeyboardFocusID) {
        if (keyCode == returnKeyCode)
            return true;
        if (keyCode == spaceKeyCode && m_core.project->mediaKind == MediaKind::screenshot)
            return true;
        if (keyCode != escapeKeyCode)
            return false;
    }
    if (keyCode != escapeKeyCode)
        return false;
    return std::abs(timestamp - m_annotationControlPopoverDismissedAt) < popoverDismissalEscapeWindowSeconds;
}

void EditorAnnotations::finishAnnotationTextInput()
{
    if (!m_commitAnnotationTextInput)
        return;
    const auto countBefore = m_core.project->annotations.size();
    // The canvas may uninstall the operation while it runs.
    const auto commit = m_commitAnnotationTextInput;
    commit();
    if (m_core.project->annotations.size() > countBefore)
        selectAnnotation(m_core.project->annotations.back().id, std::nullopt);
}

// Typed text reaches the project before the tool changes, so it is not lost with the text field.
void EditorAnnotations::activateAnnotationTool(DrawTool tool)
{
    if (m_core.project->mediaKind == MediaKind::video) {
        if (tool != DrawTool::crop)
            activateVideoAnnotationTool(tool);
        else if (m_host.activeDrawTool() != DrawTool::crop)
            m_host.beginVideoCropMode();
        return;
    }
    finishAnnotationTextInput();
    flushPendingAnnotationEdit();
    selectAnnotation(std::nullopt, std::nullopt);
    m_host.setActiveDrawTool(tool);
}

void EditorAnnotations::finishVideoAnnotationTextInput()
{
    if (m_core.project->mediaKind == MediaKind::video)
        finishAnnotationTextInput();
}

// On a video the insert's reveal selects the annotation.
void EditorAnnotations::addDrawnAnnotation(const Annotation& annotation)
{
    const auto prepared = prepareVideoAnnotation(annotation);
    if (!prepared || !insertPreparedAnnotation(*prepared))
        return;
    if (m_core.project->mediaKind == MediaKind::screenshot)
        selectAnnotation(annotation.id, std::nullopt);
}

// A non-finite value stored here would make every later save and draft of the project fail to encode.
// Undo puts back whole lists and leaves the selection to the editor's resynchronisation.
bool EditorAnnotations::insertPreparedAnnotation(const Annotation& annotation)
{
    if (!annotation.hasFiniteGeometry()) {
        EditorLogs::editor().debug("Refused to insert an annotation with a non-finite coordinate or size");
        return false;
    }
    auto before = m_core.project->annotations;
    m_core.updateProject([&](Project& changed) { changed.annotations.push_back(annotation); });
    auto after = m_core.project->annotations;
    m_core.stampUpdatedAt();
    const std::string actionName = std::holds_alternative<Annotation::Mosaic>(annotation.kind)
        ? localizedName(*mosaicStyle())
        : Localizer::shared().localizedString("Annotation");
    m_core.registerUndoRedo(
        actionName, [this, before] { setAnnotationsFromUndo(before); }, [this, after] { setAnnotationsFromUndo(after); });
    m_core.objectWillChange().emit();
    if (m_core.project->mediaKind == MediaKind::video)
        revealNewVideoAnnotation(annotation);
    return true;
}

void EditorAnnotations::addAnnotationAsStep(
    const Annotation& annotation, const std::string& actionName, const std::function<void()>& onceSelected)
{
    auto before = annotationListState();
    m_core.updateProject([&](Project& changed) { changed.annotations.push_back(annotation); });
    selectAnnotation(annotation.id, std::nullopt);
    onceSelected();
    auto after = annotationListState();
    m_core.stampUpdatedAt();
    registerAnnotationListUndo(actionName, std::move(before), std::move(after));
}

void EditorAnnotations::setAnnotationsFromUndo(const std::vector<Annotation>& annotations)
{
    m_core.updateProject([&](Project& changed) { changed.annotations = annotations; });
    m_core.stampUpdatedAt();
    m_core.objectWillChange().emit();
}

void EditorAnnotations::addNumberAnnotation(const Point& position)
{
    addDrawnAnnotation({
        .id = Uuid::random(),
        .kind = Annotation::Number { .value = nextAnnotationNumber(), .position = position, .size = *m_host.toolDefaults().annotationNumberSize() },
        .color = *m_host.toolDefaults().numberColor(),
        .lineWidth = annotationLineWidth(),
        .textBackground = true,
    });
}

// The drag has already written the annotation live; this only files the step. A value from before
// the drag that could not be stored is not put back by undo either.
void EditorAnnotations::commitAnnotationMove(const Uuid& id, const Annotation& original)
{
    const auto current = std::ranges::find(m_core.project->annotations, id, &Annotation::id);
    if (current == m_core.project->annotations.end() || *current == original)
        return;
    if (!original.hasFiniteGeometry()) {
        EditorLogs::editor().debug("Refused to record a move from a non-finite coordinate or size");
        return;
    }
    Annotation before = original;
    before.id = id;
    const Annotation after = *current;
    m_core.registerUndoRedo(
        Localizer::shared().localizedString("Move"), [this, before] { replaceAnnotationsFromUndo({ before }); },
        [this, after] { replaceAnnotationsFromUndo({ after }); });
    m_core.stampUpdatedAt();
}

// The next badge or text is drawn at the size just chosen by hand; that default follows the resize
// and has no step of its own.
void EditorAnnotations::commitAnnotationResize(const Uuid& id, const Annotation& original)
{
    commitAnnotationMove(id, original);
    const auto current = std::ranges::find(m_core.project->annotations, id, &Annotation::id);
    if (current == m_core.project->annotations.end())
        return;
    const auto* numberBefore = std::get_if<Annotation::Number>(&original.kind);
    const auto* numberAfter = std::get_if<Annotation::Number>(&current->kind);
    if (numberBefore && numberAfter && numberBefore->size != numberAfter->size)
        m_host.toolDefaults().annotationNumberSize().set(numberAfter->size);
    const auto* textBefore = std::get_if<Annotation::Text>(&original.kind);
    const auto* textAfter = std::get_if<Annotation::Text>(&current->kind);
    if (textBefore && textAfter && textBefore->fontSize != textAfter->fontSize)
        m_host.toolDefaults().annotationFontSize().set(textAfter->fontSize);
}

EditorAnnotations::AnnotationListState EditorAnnotations::annotationListState() const
{
    return { m_core.project->annotations, m_selectedAnnotationId.get(), m_editSnapshot };
}

// Setting the identifier runs its observer, which brings the other selections in line.
void EditorAnnotations::restoreAnnotationListState(const AnnotationListState& state)
{
    m_core.updateProject([&](Project& changed) { changed.annotations = state.annotations; });
    m_selectedAnnotationId.set(state.selectedAnnotationId);
    m_editSnapshot = state.editSnapshot;
    m_core.stampUpdatedAt();
    m_core.objectWillChange().emit();
}

void EditorAnnotations::registerAnnotationListUndo(const std::string& actionName, AnnotationListState before, AnnotationListState after)
{
    m_core.registerUndoRedo(
        actionName, [this, before = std::move(before)] { restoreAnnotationListState(before); },
        [this, after = std::move(after)] { restoreAnnotationListState(after); });
}

// A selection whose annotation went goes with it, and so does its edit snapshot.
void EditorAnnotations::removeAnnotationsAsStep(const std::string& actionName, const std::function<void(std::vector<Annotation>&)>& remove)
{
    auto before = annotationListState();
    m_core.updateProject([&](Project& changed) { remove(changed.annotations); });
    if (const auto selected = m_selectedAnnotationId.get(); selected && !hasAnnotation(*selected)) {
        m_selectedAnnotationId.set(std::nullopt);
        m_editSnapshot.reset();
    }
    auto after = annotationListState();
    m_core.stampUpdatedAt();
    registerAnnotationListUndo(actionName, std::move(before), std::move(after));
    m_core.objectWillChange().emit();
}

bool EditorAnnotations::hasAnnotation(const Uuid& id) const
{
    return std::ranges::find(m_core.project->annotations, id, &Annotation::id) != m_core.project->annotations.end();
}

// The edit in progress is filed first, as a step of its own below the deletion.
void EditorAnnotations::removeAnnotation(const Uuid& id)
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
void EditorAnnotations::clearAnnotations()
{
    if (m_core.project->annotations.empty())
        return;
    removeAnnotationsAsStep(Localizer::shared().localizedString("Clear Annotations"),
        [](std::vector<Annotation>& annotations) { annotations.clear(); });
}

void EditorAnnotations::stepBackAnnotationEditing()
{
    if (m_host.hasZoomSpanSelection()) {
        m_host.clearZoomSpanSelection();
        return;
    }
    const auto tool = m_host.activeDrawTool();
    const bool toolIsActive = tool && *tool != DrawTool::select;
    if (!toolIsActive && !hasVideoAnnotationSelection()) {
        finishAnnotationEditing();
        return;
    }
    selectAnnotation(std::nullopt, std::nullopt);
    m_selectedVideoAnnotationChipMemberIDs.set({});
    if (toolIsActive)
        m_host.setActiveDrawTool(DrawTool::select);
}

// Typed text and a pending edit are committed before the selection and the tool go.
void EditorAnnotations::finishAnnotationEditing()
{
    finishAnnotationTextInput();
    flushPendingAnnotationEdit();
    selectAnnotation(std::nullopt, std::nullopt);
    m_selectedVideoAnnotationChipMemberIDs.set({});
    m_host.setActiveDrawTool(std::nullopt);
    m_videoAnnotationEditingID.set(std::nullopt);
    if (*m_isVideoAnnotationMotionScopeShown)
        m_isVideoAnnotationMotionScopeShown.set(false);
}

void EditorAnnotations::activateMosaicTool(MosaicStyle style)
{
    if (m_core.project->mediaKind == MediaKind::video) {
        if (*mosaicStyle() != style)
            setMosaicStyle(style);
        activateVideoAnnotationTool(DrawTool::mosaic);
        return;
    }
    finishAnnotationTextInput();
    flushPendingAnnotationEdit();
    selectAnnotation(std::nullopt, std::nullopt);
    if (*mosaicStyle() != style)
        setMosaicStyle(style);
    m_host.setActiveDrawTool(DrawTool::mosaic);
}

}
