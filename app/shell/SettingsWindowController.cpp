#include "app/shell/SettingsWindowController.h"

#include "app/shell/AppEnvironment.h"
#include "app/capture/ScreenRecorder.h"
#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/capture/session/RecordingOutputSession.h"
#include "app/diagnostics/CrashReporter.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/screenshots/recognition/OCRHealthStore.h"
#include "app/screenshots/recognition/ScreenshotTextRecognizer.h"
#include "app/shell/ApplicationScreenshotService.h"
#include "app/shell/desktop/PermissionHelpOpener.h"
#include "app/shell/recording/DeviceRecorderControlBinding.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/settings/AdvancedSettingsModel.h"
#include "app/ui/settings/AdvancedSettingsView.h"
#include "app/shell/desktop/SettingsPageLauncher.h"
#include "app/shell/recording/PermissionProbeBinding.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/capture/ScreenRecorder.h"
#include "app/state/AppState.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/ui/settings/EnvironmentSettingsModel.h"
#include "app/ui/settings/EnvironmentSettingsView.h"
#include "app/ui/settings/GeneralSettingsView.h"
#include "app/ui/settings/HotkeySettingsView.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/settings/SettingsSurface.h"
#include "app/ui/settings/SettingsView.h"
#include "app/shell/FeedbackWindowOpening.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kestrovane {

namespace {

// The desktop's settings page for a permission; the screen and input have none on Linux, so their rows
// open the help page's section instead.
void openPermissionSettings(GeneralSettingsView::Permission permission)
{
    using Permission = GeneralSettingsView::Permission;
    switch (permission) {
    case Permission::screenRecording:
        PermissionHelpOpener().open("Privacy_ScreenCapture");
        return;
    case Permission::microphone:
        SettingsPageLauncher().open(SettingsPageLauncher::Page::microphone);
        return;
    case Permission::camera:
        SettingsPageLauncher().open(SettingsPageLauncher::Page::camera);
        return;
    case Permission::accessibility:
        SettingsPageLauncher().open(SettingsPageLauncher::Page::accessibility);
        return;
    }
}

QWidget* generalPane()
{
    auto services = GeneralSettingsView::sharedServices();
    services.openSettings = &openPermissionSettings;
    services.probe = applicationPermissionProbe();
    if (const auto* environment = AppEnvironment::sharedIfMade(); environment && environment->appState()) {
        const std::shared_ptr<AppState> state = environment->appState();
        services.preferences = state->environment().preferences;
        services.recorderPermissionStatus = [weakState = std::weak_ptr<AppState>(state)] {
            const auto state = weakState.lock();
            return state && state->screenRecorder() ? state->screenRecorder()->permissionStatus() : ScreenRecorderControl::PermissionStatus::notDetermined;
        };
        if (const auto* binding = dynamic_cast<const ScreenRecorderControlBinding*>(state->screenRecorder().get()); binding && binding->recorder()) {
            const std::weak_ptr<ScreenRecorder> weak = binding->recorder();
            if (binding->recorder()->captureAccess().asksTheDesktop()) {
                services.requestScreenCapture = [weak](std::function<void()> completion) {
                    if (const auto held = weak.lock())
                        held->captureAccess().requestScreenCapture(std::move(completion));
                    else
                        completion();
                };
            }
            services.screenCaptureUnavailableReason = [weak]() -> std::optional<std::string> {
                const auto held = weak.lock();
                return held ? held->screenCaptureUnavailableNotice.get() : std::nullopt;
            };
        }
    }
    return new GeneralSettingsView(std::move(services));
}

// What a deletion of temporary recordings must keep: editor windows' sources, the screen recorder's
// current segments and output, the device recorder's segments.
std::vector<std::filesystem::path> protectedRecordingURLs(const AppState& state)
{
    std::vector<std::filesystem::path> kept;
    for (const Url& url : EditorWindowStore::shared().openEditorTemporaryRecordingURLs()) {
        if (auto path = url.localFilePath())
            kept.push_back(*path);
    }
    if (const auto* binding = dynamic_cast<const ScreenRecorderControlBinding*>(state.screenRecorder().get()); binding && binding->recorder()) {
        const RecordingOutputSession& output = binding->recorder()->recordingOutputSession();
        kept.insert(kept.end(), output.segmentURLs.begin(), output.segmentURLs.end());
        if (output.outputURL)
            kept.push_back(*output.outputURL);
    }
    if (const auto* binding = dynamic_cast<const DeviceRecorderControlBinding*>(state.deviceCaptureRecorder().get()); binding && binding->recorder()) {
        const auto& segments = binding->recorder()->segmentURLs();
        kept.insert(kept.end(), segments.begin(), segments.end());
    }
    return kept;
}

QWidget* advancedPane()
{
    auto services = AdvancedSettingsModel::standardServices();
    services.isTextRecognitionSuspended = [] { return OCRHealthStore::shared()->suspended(); };
    services.resetTextRecognition = [] { ScreenshotTextRecognizer::shared()->resetForManualReenable(); };
    services.applyReportingPreference = [](bool enabled) { CrashReporter::applyReportingPreference(enabled); };
    services.sendsReports = CrashReporter::resolvedReportingEndpoint().has_value();
    services.scheduleHistoryCleanup = [](AdvancedSettingsModel::Retention retention) {
        applicationScreenshotService().scheduleHistoryCleanup(retention, &SharedRecoveryProcessLease::shared());
    };
    if (const auto* environment = AppEnvironment::sharedIfMade(); environment && environment->appState()) {
        const std::shared_ptr<AppState> state = environment->appState();
        services.preferences = state->environment().preferences;
        const std::weak_ptr<AppState> weakState = state;
        services.gate = {
            .acquireCleanupGate = [weakState] {
                const auto state = weakState.lock();
                return state && state->recordingGates().acquireTemporaryRecordingCleanupGate();
            },
            .releaseCleanupGate = [weakState] {
                if (const auto state = weakState.lock())
                    state->recordingGates().isTemporaryRecordingCleanupInProgress.set(false);
            },
            .isCleanupInProgress = [weakState] {
                const auto state = weakState.lock();
                return state && state->recordingGates().isTemporaryRecordingCleanupInProgress.get();
            },
            .isRecordingLifecycleOccupied = [weakState] {
                const auto state = weakState.lock();
                return state && state->recordingGates().isRecordingLifecycleOccupied();
            },
            .changed = &state->objectWillChange(),
        };
        services.protectedRecordingURLs = [weakState] {
            const auto state = weakState.lock();
            return state ? protectedRecordingURLs(*state) : std::vector<std::filesystem::path> {};
        };
    }
    return new AdvancedSettingsView(AdvancedSettingsModel::make(std::move(services)));
}

// The screen recorder's capture settings and its microphone request, the recorder kept alive by them.
EnvironmentSettingsModel::Recorder environmentRecorder(const std::shared_ptr<ScreenRecorder>& recorder)
{
    if (!recorder)
        return {};
    return {
        .capturesSystemAudio = &recorder->capturesSystemAudio,
        .capturesMicrophone = &recorder->capturesMicrophone,
        .recordsKeystrokes = &recorder->recordsKeystrokes,
        .requestMicrophoneAccessIfNeeded = [recorder](std::function<void(MicrophonePermissionResult)> done) {
            recorder->captureAccess().requestMicrophoneAccessIfNeeded(std::move(done));
        },
        .owner = recorder,
    };
}

QWidget* environmentPane()
{
    auto services = EnvironmentSettingsModel::sharedServices();
    services.probe = applicationPermissionProbe();
    if (const auto* environment = AppEnvironment::sharedIfMade(); environment && environment->appState()) {
        const std::shared_ptr<AppState> state = environment->appState();
        services.preferences = state->environment().preferences;
        if (const auto binding = std::dynamic_pointer_cast<ScreenRecorderControlBinding>(state->screenRecorder()))
            services.recorder = environmentRecorder(binding->recorder());
    }
    MicrophoneInputPicker::Sources microphones { .defaults = services.preferences };
    return new EnvironmentSettingsView(EnvironmentSettingsModel::make(std::move(services)), std::move(microphones),
        { .openMicrophoneSettings = [] { openPermissionSettings(GeneralSettingsView::Permission::microphone); },
            .openAccessibilitySettings = [] { openPermissionSettings(GeneralSettingsView::Permission::accessibility); } });
}

QWidget* applicationPane(SettingsView::Tab tab)
{
    // The pane binds the shared server; made here, it is off until the switch or the launch turns it on.
    if (tab == SettingsView::Tab::automation)
        AppEnvironment::automationServer();
    if (tab == SettingsView::Tab::general)
        return generalPane();
    if (tab == SettingsView::Tab::advanced)
        return advancedPane();
    if (tab == SettingsView::Tab::environment)
        return environmentPane();
    if (tab != SettingsView::Tab::shortcuts)
        return SettingsView::applicationPane(tab);
    auto services = HotkeySettingsView::sharedServices();
    if (const auto* environment = AppEnvironment::sharedIfMade(); environment && environment->appState()) {
        services.preferences = environment->appState()->environment().preferences;
        services.hotkeys = environment->appState()->environment().hotkeys;
    }
    return new HotkeySettingsView(std::move(services));
}

}

SettingsWindowController::Services SettingsWindowController::applicationServices()
{
    return { .panes = &applicationPane, .openFeedback = &showFeedbackWindow };
}

SettingsWindowController::SettingsWindowController(SettingsOpener& opener, Services services)
    : m_opener(opener)
    , m_services(std::move(services))
{
    m_opener.install([this](SettingsOpener::Tab tab) { show(tab); });
}

SettingsWindowController::~SettingsWindowController()
{
    m_opener.install({});
}

SettingsView::Tab SettingsWindowController::initialTab(SettingsOpener::Tab tab)
{
    switch (tab) {
    case SettingsOpener::Tab::shortcuts:
        return SettingsView::Tab::shortcuts;
    case SettingsOpener::Tab::transcription:
        return SettingsView::Tab::transcription;
    case SettingsOpener::Tab::general:
        break;
    }
    return SettingsView::Tab::general;
}

void SettingsWindowController::show(SettingsOpener::Tab tab)
{
    show(initialTab(tab));
}

void SettingsWindowController::applySettingsWindowChrome(QWidget& window)
{
    WindowConfigurator::applyStyle(window,
        { .level = WindowStyle::Level::normal, .joinsAllSpaces = false, .clearBackground = false, .movableByBackground = false, .resizable = true,
            .standardButtons = WindowStyle::StandardButtons::kept });
    window.setWindowTitle(localizedText("Settings"));
}

void SettingsWindowController::show(SettingsView::Tab tab)
{
    const bool reusesWindow = m_window && m_window->isVisible();
    if (reusesWindow) {
        // The old view goes before the new one is made: a pane that ends something when it disappears
        // (the Shortcuts pane's recording, which holds the hot keys) has done so by then.
        QLayout* layout = m_window->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
    } else {
        // A closed window is replaced, its place forgotten.
        m_window.reset();
        m_window = std::make_unique<QWidget>(nullptr, Qt::Window);
        m_window->setObjectName(windowIdentifier);
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QWidget& window = *m_window;
    m_view = new SettingsView(m_services.panes, tab, m_services.openFeedback);
    QWidget* content = KestrovaneAppearance::hostingView(m_view);
    window.layout()->addWidget(content);
    const QSize size = SettingsSurface::clampedSettingsContentSize(content->sizeHint());
    applySettingsWindowChrome(window);
    window.setMinimumSize(SettingsSurface::minimumContentSize);
    window.resize(size);
    if (!reusesWindow) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), size);
            frame.moveCenter(screen->availableGeometry().center());
            window.move(frame.topLeft());
        }
    }
    window.show();
    if (window.isMinimized())
        window.showNormal();
    // On X11 Qt asks the window manager for the focus with _NET_ACTIVE_WINDOW; some refuse it.
    window.raise();
    window.activateWindow();
}

}
