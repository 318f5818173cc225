#include "app/shell/screenshots/ScreenshotPreviewSessionBinding.h"

#include "app/editor/windows/EditorWindowStore.h"
#include "app/screenshots/recognition/ScreenshotTextRecognizer.h"
#include "app/shell/desktop/FileManagerFolderRevealer.h"
#include "app/shell/desktop/MessageBoxAlertPresenter.h"
#include "app/shell/desktop/SettingsPageLauncher.h"
#include "app/shell/screenshots/ScreenshotPreviewShortcutBinding.h"
#include "app/shell/screenshots/ScreenshotSurfaceProviders.h"
#include "app/shell/windows/QtWindowSystem.h"
#include "app/state/AppState.h"
#include "app/state/AppStateHooks.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/windows/AppWindow.h"
#include "app/ui/preview/DraggableScreenshotPanel.h"
#include "app/ui/preview/QtPreviewPanel.h"
#include "app/ui/kit/Utilities/FloatingPanelKeepClearArea.h"
#include "app/ui/preview/QtPreviewPasteboard.h"
#include "platform/text/Localizer.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/NotificationCenter.h"

#include <QCoreApplication>
#include <QEvent>

namespace kestrovane {

namespace {

Rect screenFrame(const QRectF& global)
{
    return QtWindowSystem::flipped({ global.x(), global.y(), global.width(), global.height() });
}

}

ScreenshotPreviewSessionBinding::ScreenshotPreviewSessionBinding(Services services)
    : m_services(std::move(services))
    , m_surfaceCoordinator(ScreenshotSurfaceProviders::mouseLocation)
    , m_pasteboard(std::make_unique<QtPreviewPasteboard>())
{
    if (!m_services.revealer)
        m_services.revealer = std::make_shared<FileManagerFolderRevealer>();
    ScreenshotSurfaceProviders::install(m_surfaceCoordinator);
}

ScreenshotPreviewSessionBinding::~ScreenshotPreviewSessionBinding()
{
    // The session closes its panel while the coordinators it writes to are still there.
    if (m_controller)
        m_controller->dismiss();
    m_controller.reset();
    // A closed panel's widget goes once the event loop is back; past the loop's end it would not.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

const std::shared_ptr<ScreenshotPreviewSessionController>& ScreenshotPreviewSessionBinding::controller()
{
    if (m_controller)
        return m_controller;
    auto& shortcuts = m_services.shortcuts;
    const QtPreviewPanel::Environment panelEnvironment {
        .stackStore = *m_services.stackStore,
        .presentationState = shortcuts.presentationState(),
        .windowOf = [windows = m_services.windowSystem](QWidget& widget) { return windows->window(widget); },
        .screenFrame = screenFrame,
        .mainExecutor = m_services.mainExecutor,
        .openAccessibilitySettings = [] { SettingsPageLauncher().open(SettingsPageLauncher::Page::accessibility); },
    };
    m_controller = ScreenshotPreviewSessionController::make({
        .panelCoordinator = m_panelCoordinator,
        .stackStore = *m_services.stackStore,
        .presentationState = shortcuts.presentationState(),
        .shortcutMonitor = shortcuts.shortcutMonitor(),
        .surfaceCoordinator = m_surfaceCoordinator,
        .windowSystem = *m_services.windowSystem,
        .mainExecutor = m_services.mainExecutor,
        .workers = m_services.workers,
        .makePanel = [panelEnvironment](ScreenshotPreviewSessionController::ViewCallbacks callbacks) -> std::shared_ptr<PreviewPanel> {
            return QtPreviewPanel::make(panelEnvironment, std::move(callbacks));
        },
        .copyToClipboard = [this](const ScreenshotPreviewStackStore::Entry& entry) { outputCoordinator()->copyScreenshotToClipboard(entry); },
        .copyRecognizedText = [this](const ScreenshotPreviewStackStore::Entry& entry) { textRecognition()->copyRecognizedTextToClipboard(entry); },
        .prepareTextRecognitionAvailability =
            [this](const ScreenshotPreviewStackStore::Entry& entry) { textRecognition()->prepareRecognizedTextAvailability(entry); },
        .cancelTextRecognition =
            [this](const std::optional<Uuid>& id) {
                // Nothing runs before the first text work.
                if (!m_textRecognition)
                    return;
                if (id)
                    textRecognition()->cancelTextRecognition(*id);
                else
                    textRecognition()->cancelAllTextRecognition();
            },
        .saveEntry = [this](const ScreenshotPreviewStackStore::Entry& entry,
                         std::function<void()> onSuccess) { outputCoordinator()->saveEntry(entry, std::move(onSuccess)); },
        .editProject =
            [state = m_services.state](const Project& project) {
                if (const auto live = state ? state() : nullptr)
                    live->transitionToEditor(project);
            },
        .keepClearFrames =
            [] {
                std::vector<Rect> frames;
                for (const QRect& frame : FloatingPanelKeepClearArea::visibleFrames())
                    frames.push_back(QtWindowSystem::flipped({ double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height()) }));
                return frames;
            },
    });
    return m_controller;
}

const std::shared_ptr<ScreenshotPreviewOutputCoordinator>& ScreenshotPreviewSessionBinding::outputCoordinator()
{
    if (m_outputCoordinator)
        return m_outputCoordinator;
    if (!m_services.preferences)
        m_services.preferences = UserDefaults::standard();
    auto presentError = [state = m_services.state](const std::string& message) {
        if (const auto live = state ? state() : nullptr)
            live->errors().showError(message);
    };
    auto presentNotice = [state = m_services.state, windows = m_services.windowSystem](const std::string& title, const std::string& message) {
        const auto key = windows->keyWindow();
        if (const auto live = state ? state() : nullptr)
            return live->environment().alerts.presentNotice(title, message, key, {});
        MessageBoxAlertPresenter().presentNotice(title, message, key, {});
    };
    m_outputCoordinator = ScreenshotPreviewOutputCoordinator::make({
        .stackStore = *m_services.stackStore,
        .presentationState = &m_services.shortcuts.presentationState(),
        .presentError = presentError,
        // Where nothing can show the file (no file manager on this desktop), the person still learns
        // where it went.
        .revealSavedURLs =
            [revealer = m_services.revealer, presentNotice](const std::vector<std::filesystem::path>& files) {
                for (const auto& file : files) {
                    revealer->revealSavedItem(file, [presentNotice, file](bool shown) {
                        if (shown)
                            return;
                        const auto& localizer = Localizer::shared();
                        presentNotice(localizer.localizedString("File saved"),
                            fillPlaceholders(localizer.localizedString("“%@” was saved in “%@”."),
                                { file.filename().string(), file.parent_path().string() }));
                    });
                }
            },
        .sharedRecoveryProcessLease = m_services.sharedRecoveryProcessLease,
        .preferences = *m_services.preferences,
        .pasteboard = *m_pasteboard,
        .mainExecutor = m_services.mainExecutor,
        .workers = m_services.workers,
        .notifications = NotificationCenter::defaultCenter(),
        .makeTextRecognitionCoordinator =
            [this, presentError] {
                auto recognizer = m_services.textRecognizer ? m_services.textRecognizer : ScreenshotTextRecognizer::shared();
                return ScreenshotPreviewTextRecognitionCoordinator::make({
                    .stackStore = *m_services.stackStore,
                    .presentError = presentError,
                    .sharedRecoveryProcessLease = m_services.sharedRecoveryProcessLease,
                    .recognition = ScreenshotPreviewTextRecognitionCoordinator::Recognition::of(std::move(recognizer)),
                    .pasteboard = *m_pasteboard,
                    .mainExecutor = m_services.mainExecutor,
                    .workers = m_services.workers,
                    .notifications = NotificationCenter::defaultCenter(),
                });
            },
        .temporaryDirectory = m_services.temporaryDirectory,
        .presentNotice = presentNotice,
        .isSourceVideoURLInUse =
            [state = m_services.state](const Url& movie) {
                const auto live = state ? state() : nullptr;
                return live ? live->environment().editorWindows.isSourceVideoURLInUse(movie) : EditorWindowStore::shared().isSourceVideoURLInUse(movie);
            },
        .temporaryRecordingsFolder = m_services.temporaryRecordingsFolder,
    });
    return m_outputCoordinator;
}

const std::shared_ptr<ScreenshotPreviewTextRecognitionCoordinator>& ScreenshotPreviewSessionBinding::textRecognition()
{
    if (!m_textRecognition)
        m_textRecognition = outputCoordinator()->textRecognitionCoordinator();
    return m_textRecognition;
}

void ScreenshotPreviewSessionBinding::install(AppStateHooks& hooks)
{
    hooks.isScreenshotPreviewPanelVisible = [this] {
        const auto& panel = m_panelCoordinator.panel();
        return panel && panel->window()->isVisible();
    };
    hooks.screenshotPreviewEntryCount = [this] { return m_services.stackStore->entries().size(); };
    hooks.screenshotPreviewPanel = [this]() -> std::shared_ptr<AppWindow> {
        const auto& panel = m_panelCoordinator.panel();
        return panel ? panel->window() : nullptr;
    };
    hooks.isScreenshotPreviewSuspendedForCapture = [this] { return m_panelCoordinator.isSuspendedForCapture(); };
    hooks.suspendScreenshotPreviewForCapture = [this] { return controller()->suspendForCapture(); };
    hooks.restoreSuspendedScreenshotPreview = [this] { controller()->restoreSuspendedIfNeeded(); };
    hooks.dismissScreenshotPreview = [this] { controller()->dismiss(); };
    hooks.hasActiveScreenshotSelection = [this] { return m_surfaceCoordinator.activeSelection.has_value(); };
    hooks.beginScreenshotSelection = [this](ScreenshotSurfaceCoordinator::ScreenshotTrigger trigger,
                                         ScreenshotSurfaceCoordinator::ScreenshotSelectionKind kind, bool toolbarWasVisible) {
        const auto& panel = m_panelCoordinator.panel();
        m_surfaceCoordinator.previewPanel = panel ? panel->window() : nullptr;
        m_surfaceCoordinator.beginSelection(trigger, kind, toolbarWasVisible);
    };
    hooks.finishScreenshotSelection = [this](bool keepToolbarHidden) {
        const auto& panel = m_panelCoordinator.panel();
        m_surfaceCoordinator.finishSelection(keepToolbarHidden, panel ? panel->window() : nullptr);
    };
}

}
