#include "app/state/AppState.h"

#include "app/state/errors/AppErrorQueue.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/screenshots/ProtectedInput.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/state/windows/WindowLocator.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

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
