#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/ui/editor/annotation-canvas/AnnotationTextInputBridge.h"

namespace kestrovane {

// While typed text is active the text input of the current session lies over the canvas and reports
// itself pending; a new session replaces it, the old one withdrawing its report and its commit.
void AnnotationCanvasView::updateActiveTextLayers()
{
    const bool active = takesInput() && activeTextOrigin().has_value();
    updateTaskKeys();
    const std::optional<Uuid> session = active ? std::optional(m_state.textInputSessionID) : std::nullopt;
    if (session == m_shownTextSession) {
        if (m_textInputBridge)
            m_textInputBridge->setBridge(textInputBridgeValue(*session));
        return;
    }
    if (m_shownTextSession)
        withdrawTextSession(*m_shownTextSession);
    if (!session)
        return;
    m_shownTextSession = session;
    if (m_routines.textInputBridge)
        m_textInputBridge.reset(m_routines.textInputBridge(textInputBridgeValue(*session), this).release());
    if (m_inputs.pendingInputCommit)
        m_inputs.pendingInputCommit->setPending(true, *session);
}

void AnnotationCanvasView::LaterDeletion::operator()(QObject* object) const { object->deleteLater(); }

void AnnotationCanvasView::withdrawTextSession(const Uuid& session)
{
    if (m_textInputBridge) {
        m_textInputBridge->coordinator().dismantle();
        m_textInputBridge->hide();
    }
    m_textInputBridge.reset();
    m_shownTextSession.reset();
    if (m_inputs.pendingInputCommit)
        m_inputs.pendingInputCommit->setPending(false, session);
    if (m_commitHandlerSession == session) {
        m_commitHandlerSession.reset();
        m_viewModel->annotations().commitAnnotationTextInput() = nullptr;
    }
}

// A callback of a session the canvas has left changes nothing. The commit is stored with its session:
// only the current session installs one, and only the session that installed it withdraws it, so a
// replaced input clearing its commit late cannot leave the editor without the new input's commit.
AnnotationTextBridgeCallbacks AnnotationCanvasView::textBridgeCallbacks(const Uuid& session)
{
    const auto isCurrent = [this, session] { return session == m_state.textInputSessionID; };
    AnnotationTextBridgeCallbacks callbacks;
    callbacks.sessionID = session;
    callbacks.onTextChange = [this, isCurrent](std::u16string text) {
        if (!isCurrent())
            return;
        m_state.textContent = std::move(text);
        update();
    };
    callbacks.onSelectionChange = [this, isCurrent](std::size_t location, std::size_t length) {
        if (!isCurrent())
            return;
        m_state.textSelectionRange = { location, length };
        update();
    };
    callbacks.onSubmit = [this, isCurrent] {
        if (isCurrent() && m_routines.commitTextIfNeeded)
            m_routines.commitTextIfNeeded();
    };
    callbacks.onCancel = [this, isCurrent] {
        if (isCurrent() && m_routines.finishTextInputWithEscape)
            m_routines.finishTextInputWithEscape();
    };
    callbacks.onCommitHandlerChange = [this, isCurrent, session](std::function<void()> handler) {
        std::function<void()>& commit = m_viewModel->annotations().commitAnnotationTextInput();
        if (handler) {
            if (!isCurrent())
                return;
            commit = std::move(handler);
            m_commitHandlerSession = session;
        } else if (m_commitHandlerSession == session) {
            commit = nullptr;
            m_commitHandlerSession.reset();
        }
    };
    return callbacks;
}

}
