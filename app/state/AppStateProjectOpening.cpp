#include "app/state/AppState.h"

#include "app/state/AppAlertPresenter.h"
#include "app/state/EditorWindowStoring.h"
#include "app/storage/package/ProjectDocumentLoad.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

bool AppState::openProject(const Url& from, const std::optional<Uuid>& previewTransitionID)
{
    using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
    if (!canBeginExternalEditorPresentation(true))
        return false;

    // One transition at a time keeps a preview card and an opening editor from fighting over the screen.
    const auto& pendingTransitionID = m_screenshotCaptureSession.screenshotPreviewTransitionID;
    std::optional<Uuid> ownedTransitionID;
    if (!previewTransitionID) {
        if (pendingTransitionID) {
            editorPresentationLogger().notice("Open project ignored: a screenshot preview handoff is in progress");
            return false;
        }
        ownedTransitionID = beginScreenshotPreviewTransition(true);
    } else if (pendingTransitionID != previewTransitionID) {
        editorPresentationLogger().notice("Open project ignored: the screenshot preview handoff it came from ended");
        return false;
    }

    bool opened = false;
    try {
        const auto document = ProjectBundleIO::loadProjectDocument(from, *m_environment.preferences);
        opened = presentProjectDocument(document, from).has_value();
        if (!opened)
            m_environment.alerts.presentError(Localizer::shared().localizedString("Editor couldn’t be opened"));
    } catch (...) {
        m_environment.alerts.presentError(errorDescription(std::current_exception()));
    }

    if (ownedTransitionID)
        m_screenshotCaptureSession.resolveScreenshotPreviewTransition(*ownedTransitionID, opened ? Resolution::discard : Resolution::restore);
    return opened;
}

std::optional<Uuid> AppState::presentProjectDocument(const ProjectDocument& document, const Url& fileURL)
{
    if (!canBeginExternalEditorPresentation(false))
        return std::nullopt;
    runEditorHandOverSteps();
    return m_environment.editorWindows.open(document, fileURL, *this);
}

}
