#include "app/ui/editor/EditorView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/state/windows/AppWindow.h"
#include "app/ui/editor/CloseConfirmSheet.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"

namespace kestrovane {

// The sheet is up exactly while the flag is set; it is made anew each time, with the hint when the
// project is a recording that lives only as a temporary file.
void EditorView::setShowCloseConfirm(bool shows)
{
    m_showCloseConfirm = shows;
    if (!shows) {
        if (m_closeConfirmSheet)
            std::exchange(m_closeConfirmSheet, nullptr)->deleteLater();
        return;
    }
    if (m_closeConfirmSheet)
        return;
    const QPointer<EditorView> view(this);
    m_closeConfirmSheet = new CloseConfirmSheet(isUnsavedTemporaryRecording(),
        {
            .onSave = [view] {
                if (view)
                    view->saveAndClose();
            },
            .onDiscard = [view] {
                if (view)
                    view->closeWithoutAsking();
            },
            .onCancel = [view] {
                if (!view)
                    return;
                view->setShowCloseConfirm(false);
                // The keyboard goes back to the editor that stays: without a window manager to hand it
                // back, no window would have it, and Ctrl+Q or Ctrl+W pressed next would reach nothing.
                if (QWidget* window = view->m_window ? view->m_window.data() : view->window(); window && window->isVisible())
                    window->activateWindow();
                view->m_commands.noteCloseStep(EditorWindowStoring::CloseStep::kept);
            },
        },
        m_window ? m_window.data() : window());
    m_closeConfirmSheet->open();
}

// Closes only once the save landed, no edit in progress refuses and nothing is left unsaved; any other
// outcome (a failed or cancelled save included) asks again. The close goes through the window's own
// close handling, which now finds nothing to ask about.
void EditorView::saveAndClose()
{
    setShowCloseConfirm(false);
    const QPointer<EditorView> view(this);
    m_viewModel->saving().saveProject([view](bool saved) {
        if (!view)
            return;
        auto& model = *view->m_viewModel;
        if (!saved || !model.pendingEditRegistry().commitAll(EditorPendingEditRegistry::Reason::close) || *model.saving().needsSave()) {
            view->setShowCloseConfirm(true);
            return;
        }
        const auto* controller = view->m_store.controller(model.editorSessionID);
        if (view->m_window && controller && controller->window)
            controller->window->close();
    });
}

// Don’t Save: the store closes the window as its own close, which asks no question; without a window
// of the store's the window stays.
void EditorView::closeWithoutAsking()
{
    setShowCloseConfirm(false);
    m_store.closeWindowWithoutAsking(m_viewModel->editorSessionID);
}

}
