#include "app/state/AppState.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/flows/screenshots/ScreenshotFlow.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/screenshots/ProtectedInput.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowLocator.h"
#include "app/storage/package/ProjectDocumentLoad.h"
#include "platform/error/ErrorDescription.h"
#include "platform/fs/PathResolution.h"
#include "platform/log/Log.h"
#include "platform/log/Signposter.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

namespace {

EditorWindowMatching::Request matchingRequest(const Project& project, const Url& fileURL)
{
    return { project.id, symlinkResolvedFileUrl(project.sourceVideoURL), symlinkResolvedFileUrl(fileURL), EditorFileIdentity::of(fileURL) };
}


}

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
        ownedTransitionID = m_screenshotFlow->beginScreenshotPreviewTransition(true);
    } else if (pendingTransitionID != previewTransitionID) {
        editorPresentationLogger().notice("Open project ignored: the screenshot preview handoff it came from ended");
        return false;
    }
    const auto resolveOwnedTransition = [&](bool opened) {
        if (ownedTransitionID)
            m_screenshotCaptureSession.resolveScreenshotPreviewTransition(*ownedTransitionID, opened ? Resolution::discard : Resolution::restore);
    };

    // No export or save may write over the package while it is read.
    const ProtectedInput protection(from, true);
    if (!protection.isGranted()) {
        errors().showError(Localizer::shared().localizedString(ProtectedInput::refusedMessage));
        resolveOwnedTransition(false);
        return false;
    }

    auto interval = PerformanceSignposts::signposter().beginInterval("ProjectOpen");
    bool opened = false;
    std::optional<ProjectDocument> document;
    try {
        document = ProjectBundleIO::loadProjectDocument(from, *m_environment.preferences);
    } catch (...) {
        const auto error = std::current_exception();
        services().reportProjectFailure("open", error);
        errors().showError(errorDescription(error));
    }
    if (document) {
        opened = presentProjectDocument(*document, from).has_value();
        if (!opened)
            errors().showError(Localizer::shared().localizedString("Editor couldn’t be opened"));
    }
    resolveOwnedTransition(opened);
    interval.end();
    return opened;
}

std::optional<Uuid> AppState::presentProjectDocument(const ProjectDocument& document, const Url& fileURL)
{
    if (!canBeginExternalEditorPresentation(false))
        return std::nullopt;
    runEditorHandOverSteps();
    if (hooks().warmUpEditorMasterAssets)
        hooks().warmUpEditorMasterAssets();
    auto& editors = m_environment.editorWindows;
    editors.deduplicateTrackedWindows();

    const auto request = matchingRequest(document.project, fileURL);
    if (!editors.prepareRetiredEditorsForReopen(request))
        return std::nullopt;
    std::optional<Uuid> sessionID;
    if (auto existing = editors.existingController(request)) {
        if (const auto& window = existing->window) {
            if (window->isMiniaturized())
                window->deminiaturize();
            if (services().applicationActivator)
                services().applicationActivator(true);
            window->makeKey();
            window->orderFrontRegardless();
        }
        sessionID = existing->sessionID;
    } else {
        sessionID = editors.openEditor(document, fileURL, request, *this);
    }
    if (sessionID) {
        if (hooks().dismissScreenshotPreview)
            hooks().dismissScreenshotPreview();
        services().noteRecentProject(fileURL);
    }
    return sessionID;
}

bool AppState::transitionToEditor(const Project& project)
{
    runEditorHandOverSteps();
    auto& editors = m_environment.editorWindows;
    // Only an export that holds the media is told as one: a window that cannot open says so.
    const auto outcome = editors.show(project, *this);
    if (outcome != EditorWindowStoring::ShowOutcome::shown) {
        const bool heldByExport = outcome == EditorWindowStoring::ShowOutcome::mediaHeldByExport;
        errors().showError(Localizer::shared().localizedString(heldByExport ? ProtectedInput::refusedMessage : "Editor couldn’t be opened"));
        transitionToHome(true);
        return false;
    }
    return editors.isSourceVideoURLInUse(project.sourceVideoURL);
}

void AppState::transitionToHome(bool showToolbar)
{
    auto intent = HomeToolbarDisplayIntent::current();
    if (m_currentScreen == Screen::recording) {
        std::optional<std::uint32_t> display = m_screenRecorder ? m_screenRecorder->activeRecordingTargetDisplayID() : std::nullopt;
        if (!display && toolbarPresentationState.recordingOverlayPlacement)
            display = toolbarPresentationState.recordingOverlayPlacement->targetDisplayID;
        intent = HomeToolbarDisplayIntent::onDisplay(display);
    }
    setCurrentScreen(Screen::home);
    if (showToolbar)
        presentHomeToolbar(false, intent);
    else
        hideToolbar();
}

std::shared_ptr<AppWindow> AppState::mainWindowForHotkey() const
{
    const auto& toolbar = toolbarPresentationState;
    if (m_currentScreen == Screen::recording) {
        if (auto overlay = registeredWindow(toolbar.recordingOverlayWindow.lock(), KestrovaneWindowID::recordingOverlay))
            return overlay;
    }
    const auto stored = toolbar.homeToolbarWindow.lock();
    if (auto main = registeredWindow(stored, KestrovaneWindowID::main))
        return main;
    if (!m_environment.windowSystem)
        return nullptr;
    return WindowLocator(*m_environment.windowSystem).findMainToolbarWindow(stored);
}

}
