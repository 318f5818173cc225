#include "app/state/AppState.h"

#include "app/recovery/RecordingRescueOperations.h"
#include "app/state/AppAlertPresenter.h"
#include "app/state/FolderRevealer.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"
#include "platform/text/Localizer.h"

#include <system_error>

namespace kestrovane {

namespace {

template<typename Answer, typename Hook>
Answer askOr(const Hook& hook, Answer whenUnset)
{
    return hook ? hook() : whenUnset;
}

}

const Log& AppState::editorPresentationLogger()
{
    static const Log log("EditorPresentation");
    return log;
}

AppState::LaunchRecord& AppState::LaunchRecord::shared()
{
    static LaunchRecord record;
    return record;
}

std::shared_ptr<AppState> AppState::make(Environment environment)
{
    if (!environment.preferences)
        environment.preferences = UserDefaults::standard();
    if (!environment.recordingRescue)
        environment.recordingRescue = RecordingRescueOperations::shared();
    return std::shared_ptr<AppState>(new AppState(std::move(environment)));
}

AppState::AppState(Environment environment)
    : m_environment(std::move(environment))
{
}

void AppState::setCurrentScreen(Screen screen)
{
    Screen previous = std::exchange(m_currentScreen, screen);
    if (hooks().currentScreenChanged)
        hooks().currentScreenChanged(previous);
}

bool AppState::canBeginExternalEditorPresentation(bool presentsError)
{
    if (askOr(hooks().isWelcomeShowing, false)) {
        editorPresentationLogger().notice("Open or import ignored: Welcome is showing");
        return false;
    }
    if (!askOr(hooks().isRecordingLifecycleOccupied, false))
        return true;
    if (presentsError)
        m_environment.alerts.presentError(Localizer::shared().localizedString("Finish the current recording before opening or importing media."));
    return false;
}

void AppState::runEditorHandOverSteps()
{
    setCurrentScreen(Screen::home);
    if (hooks().dismissSelectionForOwnershipTransition)
        hooks().dismissSelectionForOwnershipTransition();
    if (hooks().cancelHotkeyAreaScreenshot)
        hooks().cancelHotkeyAreaScreenshot(true);
    if (hooks().cancelDelayedScreenshot)
        hooks().cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
    if (hooks().suspendScreenshotPreviewForCapture)
        hooks().suspendScreenshotPreviewForCapture();
    if (hooks().hideWelcomeWindow)
        hooks().hideWelcomeWindow(std::nullopt);
    hideToolbar();
}

Uuid AppState::beginScreenshotPreviewTransition(bool settlesPendingAreaSelection)
{
    using Resolution = ScreenshotCaptureSession::ScreenshotPreviewTransitionResolution;
    if (hooks().cancelHotkeyAreaScreenshot)
        hooks().cancelHotkeyAreaScreenshot(false);
    if (settlesPendingAreaSelection && hooks().settlePendingAreaSelectionForOwnershipTransition)
        hooks().settlePendingAreaSelectionForOwnershipTransition();
    if (hooks().cancelDelayedScreenshot)
        hooks().cancelDelayedScreenshot(DelayedScreenshotCancellationContext::supersededByCapture);
    // Only one transition can own the suspended preview: the one it replaces gives it back first.
    m_screenshotCaptureSession.resolvePendingScreenshotPreviewTransition(Resolution::restore);
    if (hooks().suspendScreenshotPreviewForCapture)
        hooks().suspendScreenshotPreviewForCapture();

    const Uuid transitionID = Uuid::random();
    m_screenshotCaptureSession.screenshotPreviewTransitionID = transitionID;
    m_screenshotCaptureSession.screenshotPreviewTransitionResolutionHandler = [weakState = weak_from_this()](Resolution resolution) {
        auto state = weakState.lock();
        if (!state)
            return;
        const auto& hook = resolution == Resolution::discard ? state->hooks().dismissScreenshotPreview
                                                             : state->hooks().restoreSuspendedScreenshotPreview;
        if (hook)
            hook();
    };
    return transitionID;
}

void AppState::checkPendingRecordingRescueOnLaunchIfNeeded()
{
    if (!hooks().startRecordingRescuePrompt)
        return;
    if (auto task = hooks().startRecordingRescuePrompt())
        m_environment.launchRecord.launchRescuePromptTask = std::move(*task);
}

void AppState::hideToolbar()
{
    if (hooks().hideToolbar)
        hooks().hideToolbar();
}

std::filesystem::path AppState::nearestExistingFolder(const std::filesystem::path& file)
{
    auto normal = file.lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    if (normal.is_relative())
        return "/";
    for (auto folder = normal.parent_path();; folder = folder.parent_path()) {
        if (folder == folder.root_path())
            return folder;
        std::error_code error;
        // A dangling link or an entry we may not examine is nothing to show.
        if (std::filesystem::exists(folder, error))
            return folder;
    }
}

void AppState::revealNearestExistingFolder(const std::filesystem::path& file)
{
    m_environment.folderRevealer.revealFolder(nearestExistingFolder(file));
}

}
