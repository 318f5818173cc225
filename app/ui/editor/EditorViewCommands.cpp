#include "app/ui/editor/EditorView.h"

#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/ui/kit/Utilities/TextEditingResignation.h"

#include <QApplication>
#include <QTimer>

namespace kestrovane {

EditorView::CommandState EditorView::commandState() const
{
    const auto& model = *m_viewModel;
    return {
        .canSave = canTriggerSave(),
        .canUndo = model.canUndo(),
        .canRedo = model.canRedo(),
        .undoActionName = model.undoActionName(),
        .redoActionName = model.undoManager().redoActionName(),
    };
}

void EditorView::registerEditorCommands(QWidget* window)
{
    if (!window)
        return;
    const auto state = commandState();
    m_registeredCommandState = state;
    const std::weak_ptr<EditorViewModel> model = m_viewModel;
    const QPointer<EditorView> view(this);
    m_commands.registerWindow(*window,
        EditorCommandActions {
            .save = [model] {
                if (auto live = model.lock())
                    live->saving().saveProject();
            },
            .saveAs = [model] {
                if (auto live = model.lock())
                    live->saving().saveProjectAs();
            },
            .undo = [model] {
                if (auto live = model.lock())
                    live->performUndo();
            },
            .redo = [model] {
                if (auto live = model.lock())
                    live->performRedo();
            },
            .canSave = state.canSave,
            .canUndo = state.canUndo,
            .canRedo = state.canRedo,
            .undoActionName = state.undoActionName,
            .redoActionName = state.redoActionName,
            .requestClose = [view] { return view && view->requestCloseFromWindow(); },
        });
}

bool EditorView::canTriggerSave() const
{
    const auto& model = *m_viewModel;
    return !*model.projectFileURL || *model.saving().needsSave() || model.pendingInputCommit()->hasPendingEdits().get()
        || model.captions().transcriptSession().hasMarkedCaptionText || model.annotations().videoAnnotationEditingID()->has_value();
}

bool EditorView::isUnsavedTemporaryRecording() const
{
    const auto& model = *m_viewModel;
    if (model.project->mediaKind != MediaKind::video || *model.projectFileURL)
        return false;
    const auto path = model.project->sourceVideoURL.standardizedFileUrl().localFilePath();
    return path && TemporaryRecordingStore::isDefaultTemporaryRecordingURL(*path);
}

bool EditorView::isNeverSavedMovie() const
{
    const auto& model = *m_viewModel;
    return model.project->mediaKind == MediaKind::video && !*model.projectFileURL;
}

bool EditorView::requestCloseFromWindow()
{
    if (!m_viewModel->pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::close))
        return false;
    if (!*m_viewModel->saving().needsSave() && !isNeverSavedMovie())
        return true;
    setShowCloseConfirm(true);
    // Also when the confirmation was up already: the user's answer to it is what a quit waits for.
    m_commands.noteCloseStep(EditorWindowStoring::CloseStep::asking);
    return false;
}

void EditorView::presentExport()
{
    if (!m_viewModel->pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::export_))
        return;
    QWidget* window = m_window ? m_window.data() : QApplication::activeWindow();
    if (window && !TextEditingResignation::endEditing(*window))
        return;
    // After the focus change has been handled.
    const std::weak_ptr<EditorViewModel> model = m_viewModel;
    QTimer::singleShot(0, this, [model] {
        if (auto live = model.lock())
            live->exports().showExportSheet().set(true);
    });
}

bool EditorView::isEditorExportDisabled() const
{
    return m_viewModel->project->mediaKind == MediaKind::video && !*m_viewModel->isPlayerReady;
}

}
