#include "app/editor/EditorViewModel.h"
#include "app/editor/EditorViewModelServices.h"
#include "app/editor/annotations/EditorAnnotations.h"

#include "app/editor/export/EditorExports.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/editor/look/EditorCrop.h"
#include "app/storage/drafts/EditDraftAutosaver.h"
#include "app/storage/package/ProjectSaveInputLeaseHandoff.h"

#include <algorithm>

namespace kestrovane {

// What a document holds of the editor is what counts as an edit.
void EditorViewModel::setupDirtyTracking()
{
    const auto track = [this](const auto& property) { m_saving->trackChanges(property); };
    track(project);
    track(m_annotations->mosaicRegions());
    track(m_annotations->mosaicBlockSize());
    track(m_annotations->mosaicStyle());
    track(m_toolDefaults->textColor());
    track(m_toolDefaults->numberColor());
    track(m_toolDefaults->arrowColor());
    track(m_toolDefaults->rectangleColor());
    track(m_toolDefaults->ellipseColor());
    track(m_toolDefaults->lineColor());
    track(m_toolDefaults->freehandColor());
    track(m_toolDefaults->arrowLineWidth());
    track(m_toolDefaults->rectangleLineWidth());
    track(m_toolDefaults->ellipseLineWidth());
    track(m_toolDefaults->lineLineWidth());
    track(m_toolDefaults->freehandLineWidth());
    track(m_toolDefaults->annotationFontSize());
    track(m_toolDefaults->annotationNumberSize());
    track(m_toolDefaults->annotationTextBackground());
    track(m_exports->exportFilename());
    if (m_editDraftAutosaver)
        m_editDraftAutosaver->attach(weak_from_this());
    m_saving->startDirtyTrackingOnNextTurn();
}

ProjectDocument EditorViewModel::captureDocumentSnapshot() const
{
    EditorStateSnapshot state;
    state.mosaicRegions.reserve(m_annotations->mosaicRegions()->size());
    std::transform(m_annotations->mosaicRegions()->begin(), m_annotations->mosaicRegions()->end(), std::back_inserter(state.mosaicRegions),
        [](const Rect& region) { return CodableRect { region.x, region.y, region.width, region.height }; });
    state.mosaicBlockSize = *m_annotations->mosaicBlockSize();
    state.mosaicStyle = *m_annotations->mosaicStyle();
    state.textColor = *m_toolDefaults->textColor();
    // Always written, so that a document read back never leaves the number colour to the reader.
    state.numberColor = *m_toolDefaults->numberColor();
    state.arrowColor = *m_toolDefaults->arrowColor();
    state.rectangleColor = *m_toolDefaults->rectangleColor();
    state.ellipseColor = *m_toolDefaults->ellipseColor();
    state.lineColor = *m_toolDefaults->lineColor();
    state.freehandColor = *m_toolDefaults->freehandColor();
    state.arrowLineWidth = *m_toolDefaults->arrowLineWidth();
    state.rectangleLineWidth = *m_toolDefaults->rectangleLineWidth();
    state.ellipseLineWidth = *m_toolDefaults->ellipseLineWidth();
    state.lineLineWidth = *m_toolDefaults->lineLineWidth();
    state.freehandLineWidth = *m_toolDefaults->freehandLineWidth();
    state.annotationFontSize = *m_toolDefaults->annotationFontSize();
    state.annotationNumberSize = *m_toolDefaults->annotationNumberSize();
    state.annotationTextBackground = *m_toolDefaults->annotationTextBackground();
    state.exportFilename = *m_exports->exportFilename();
    state.screenshotImageModified = m_screenshot->screenshotImageModified();
    // Carries the editor-state raw values the reader did not recognise, so they are written back as read.
    return ProjectDocument::forSaving(*project, std::move(state));
}

// Opening a package or restoring a draft is no edit: the caller decides whether the result is dirty.
void EditorViewModel::applyDocumentSnapshot(const ProjectDocument& document)
{
    m_captions->cancelTranscriptGeneration(TranscriptGenerationCancellation::user);
    m_saving->setDirtyTrackingSuppressed(true);
    m_saving->forgetBackgroundSources();

    project.set(document.project);
    Project padded = *project;
    const bool paddingChanged = padded.ensureFramePadding(CanvasPaddingPolicy::RevealTrigger::frame);
    project.set(std::move(padded));
    m_crop->forgetCropRemappedCursorRecording();
    const bool hasHandledBackgroundReveal = paddingChanged || project->hasActiveFrame();

    applyEditorState(document.editorState);
    m_look->adoptDocumentLook(hasHandledBackgroundReveal);
    if (!m_annotations->mosaicRegions()->empty())
        m_annotations->updatePixelatedImage();
    if (m_editDraftAutosaver)
        m_editDraftAutosaver->noteOpened(document.openedVersion);
    // Not the value found on entry: after a document is applied, changes always count.
    m_saving->setDirtyTrackingSuppressed(false);
}

// The mosaic settings' own observers carry them into a video's mosaic look in the project.
void EditorViewModel::applyEditorState(const EditorStateSnapshot& state)
{
    std::vector<Rect> regions;
    regions.reserve(state.mosaicRegions.size());
    for (const auto& region : state.mosaicRegions)
        regions.push_back({ region.x, region.y, region.width, region.height });
    m_annotations->mosaicRegions().set(std::move(regions));
    m_annotations->mosaicBlockSize().set(state.mosaicBlockSize);
    m_annotations->mosaicStyle().set(state.mosaicStyle);
    m_toolDefaults->textColor().set(state.textColor);
    if (state.numberColor)
        m_toolDefaults->numberColor().set(*state.numberColor);
    m_toolDefaults->arrowColor().set(state.arrowColor);
    m_toolDefaults->rectangleColor().set(state.rectangleColor);
    m_toolDefaults->ellipseColor().set(state.ellipseColor);
    m_toolDefaults->lineColor().set(state.lineColor);
    m_toolDefaults->freehandColor().set(state.freehandColor);
    m_toolDefaults->arrowLineWidth().set(state.arrowLineWidth);
    m_toolDefaults->rectangleLineWidth().set(state.rectangleLineWidth);
    m_toolDefaults->ellipseLineWidth().set(state.ellipseLineWidth);
    m_toolDefaults->lineLineWidth().set(state.lineLineWidth);
    m_toolDefaults->freehandLineWidth().set(state.freehandLineWidth);
    m_toolDefaults->annotationFontSize().set(state.annotationFontSize);
    m_toolDefaults->annotationNumberSize().set(state.annotationNumberSize);
    m_toolDefaults->annotationTextBackground().set(state.annotationTextBackground);
    m_exports->exportFilename().set(state.exportFilename);
    m_screenshot->setScreenshotImageModified(state.screenshotImageModified);
}

// Committing the pending edits may itself mark changes; the generation is read after it, so the
// request covers them.
ProjectSaveRequestSnapshot EditorViewModel::captureProjectSaveRequestSnapshot()
{
    requirePendingEdits(EditorPendingEditRegistry::Reason::save);
    ProjectDocument document = captureDocumentSnapshot();
    auto inputSpecs = ProjectSaveInputLeaseHandoff::inputSpecs(document.project, projectSaveQueueID);
    auto readLeases = ProjectSaveInputLeaseHandoff::bundleAssetReadLeases(document.project);
    return { std::move(document), *sourceImage, m_saving->dirtyGeneration(), std::move(inputSpecs), std::move(readLeases) };
}

bool EditorViewModel::editDraftHasUnsavedEdits() const { return *m_saving->needsSave(); }

std::uint64_t EditorViewModel::editDraftDirtyGeneration() const { return m_saving->dirtyGeneration(); }

std::int64_t EditorViewModel::editDraftProjectSaveActivityCount() const { return m_saving->projectSaveActivityCount(); }

std::optional<QImage> EditorViewModel::editDraftEditedStill() const
{
    if (project->mediaKind != MediaKind::screenshot || !m_screenshot->screenshotImageModified() || !*sourceImage)
        return std::nullopt;
    return **sourceImage;
}

}
