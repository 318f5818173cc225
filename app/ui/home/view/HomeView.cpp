#include "app/ui/home/view/HomeView.h"

#include "app/capture/ScreenRecorder.h"
#include "app/capture/device/DeviceCaptureRecorder.h"
#include "app/state/AppState.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/hotkeys/AppHotkeys.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/selection/AreaSelectionPresentationBridge.h"
#include "app/state/settings/SettingsOpener.h"
#include "app/state/windows/AppWindow.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/home/pills/HomeToolbarPills.h"
#include "app/ui/home/selection/HomeAreaSelectionSession.h"
#include "app/ui/home/view/HomeHotkeyFailureNoticeView.h"
#include "app/ui/home/view/HomeRecordingUnavailableNoticeView.h"
#include "app/ui/home/view/HomeMediaDropTarget.h"
#include "app/ui/home/view/HomeViewRules.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/audio/DeviceAccess.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/text/Localizer.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>

namespace kestrovane {

namespace {

using Mode = CaptureMode;

// The slide of the shortcut-failure notice as it comes in from the top.
constexpr int noticeSlide = 12;
constexpr int noticeDurationMilliseconds = 200;

std::string homeText(const char* key)
{
    return Localizer::shared().localizedString(key);
}

std::shared_ptr<UserDefaults> defaultsOf(const std::shared_ptr<AppState>& state, const std::shared_ptr<UserDefaults>& given)
{
    if (given)
        return given;
    return state ? state->environment().preferences : UserDefaults::standard();
}

}

HomeViewRecorderFeed HomeViewRecorderFeed::of(const std::shared_ptr<ScreenRecorder>& recorder)
{
    if (!recorder)
        return {};
    HomeViewRecorderFeed feed { &recorder->capturesSystemAudio, &recorder->recordsKeystrokes, &recorder->errorMessage, recorder };
    feed.capturesMicrophone = &recorder->capturesMicrophone;
    feed.needsAreaSelection = &recorder->needsAreaSelection;
    feed.windowCaptureUnavailable = &recorder->windowCaptureUnavailableNotice;
    feed.screenCaptureUnavailable = &recorder->screenCaptureUnavailableNotice;
    feed.screenshotUnavailable = &recorder->screenshotUnavailableNotice;
    feed.requestMicrophoneAccess = [weak = std::weak_ptr(recorder)](std::function<void(MicrophonePermissionResult)> done) {
        if (const auto live = weak.lock())
            live->captureAccess().requestMicrophoneAccessIfNeeded(std::move(done));
        else
            done(MicrophonePermissionResult::unsupported);
    };
    return feed;
}

HomeView::HomeView(const std::shared_ptr<AppState>& state, Services services, QWidget* parent)
    : QWidget(parent)
    , m_appState(state)
    , m_services(std::move(services))
    , m_preferences(defaultsOf(state, m_services.defaults))
    , m_deviceCapture(HomeDeviceCaptureOperations::make(state, std::move(m_services.deviceCapture)))
    , m_windowSelection(m_services.windowSelection ? m_services.windowSelection : HomeWindowSelectionSession::make())
    , m_areaSelection(m_services.areaSelection)
{
    setObjectName("home_view");
    if (!m_services.screens)
        m_services.screens = [] { return ScreenCoordinateHelpers::currentScreens(qApp ? qApp->devicePixelRatio() : 1); };
    if (!m_services.openShortcutSettings)
        m_services.openShortcutSettings = [] { SettingsOpener::shared().open(SettingsOpener::Tab::shortcuts); };
    if (!m_services.isMicrophoneAuthorized)
        m_services.isMicrophoneAuthorized = [] { return probeAudioInputAccess() == DeviceAccess::granted; };
    installOwnCaptureOperations();
    HomeMediaDropTarget::install(*this, m_appState);
    m_pillsActions = pillsActions();
    m_pills = new HomeToolbarPills(pillsInputs(), m_services.tile, this);
    m_notice = new HomeHotkeyFailureNoticeView(m_services.openShortcutSettings, Localizer::shared(), this);
    m_notice->setGraphicsEffect(new QGraphicsOpacityEffect(m_notice));
    m_notice->hide();
    m_recordingNotice = new HomeRecordingUnavailableNoticeView(this);
    m_recordingNotice->hide();
    m_noticeAnimation = new QVariantAnimation(this);
    m_noticeAnimation->setDuration(noticeDurationMilliseconds);
    connect(m_noticeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_noticeProgress = value.toDouble();
        layOutNotice();
    });
    connect(m_noticeAnimation, &QVariantAnimation::finished, this, [this] {
        if (m_noticeProgress == 0)
            m_notice->hide();
    });

    auto follow = [this] { scheduleSync(); };
    if (state)
        m_connections.push_back(state->objectWillChange().connect(follow));
    if (const auto& recorder = m_deviceCapture->deviceRecorder())
        m_connections.push_back(recorder->objectWillChange().connect(follow));
    for (const Signal<>* changes : m_services.busyChanges) {
        if (changes)
            m_connections.push_back(changes->connect(follow));
    }
    m_connections.push_back(m_preferences.changed().connect([this](AppPreferences::Key key) { preferenceChanged(key); }));
    // Heard before it is stored: the pills read it when the sync runs, on a later turn.
    for (const auto* notice :
        { m_services.recorder.windowCaptureUnavailable, m_services.recorder.screenCaptureUnavailable, m_services.recorder.screenshotUnavailable }) {
        if (notice)
            m_connections.push_back(notice->changes().connect([follow](const std::optional<std::string>&) { follow(); }));
    }
    if (const auto* error = m_services.recorder.errorMessage)
        m_connections.push_back(error->changes().connect([this, weakState = m_appState](const std::optional<std::string>&) {
            // The observer hears of the change before it is stored: the text is read on the next turn.
            if (const auto state = weakState.lock())
                state->environment().mainExecutor.post([self = std::weak_ptr(m_self)] {
                    if (const auto live = self.lock(); live && (*live)->m_services.recorder.errorMessage)
                        (*live)->recorderErrorChanged((*live)->m_services.recorder.errorMessage->get());
                });
        }));
    if (const auto* needed = m_services.recorder.needsAreaSelection)
        m_connections.push_back(needed->changes().connect([this](const bool& value) {
            // Heard before the recorder stores it: the request is served on the next turn, once the
            // gates read the new value.
            const auto state = m_appState.lock();
            if (state && m_hasBeenShown)
                state->environment().mainExecutor.post([self = std::weak_ptr(m_self), value] {
                    if (const auto live = self.lock())
                        (*live)->areaSelectionRequestChanged(value);
                });
        }));
    if (state && state->environment().notifications) {
        m_activationObservation = state->environment().notifications->addObserver(AppNotificationName::applicationDidBecomeActive,
            [self = std::weak_ptr(m_self)](const std::any&) {
                if (const auto live = self.lock())
                    (*live)->syncMicrophoneCapturePreferenceWithPermission();
            });
    }
    if (state)
        m_lastScreen = state->currentScreen();
    sync();
}

HomeView::~HomeView()
{
    m_connections.clear();
    const auto state = m_appState.lock();
    if (!state) {
        AreaSelectionPresentationBridge::unregister(m_selectionBridgeRegistrationID);
        return;
    }
    // The view leaves the screen: what it started, or would start, ends with it.
    if (auto* flow = state->captureFlowCoordinator())
        flow->cancelHotkeyAreaScreenshot(true);
    state->screenshotCaptureSession().cancelDelayedScreenshot(DelayedScreenshotCancellationContext::ownershipTransition);
    dismissSelectionForOwnershipTransition();
    if (state->currentScreen() == AppScreen::home && !state->screenshotCaptureSession().screenshotPreviewTransitionID
        && state->hooks().dismissScreenshotPreview)
        state->hooks().dismissScreenshotPreview();
    // A newer view's registration stays.
    AreaSelectionPresentationBridge::unregister(m_selectionBridgeRegistrationID);
}

DeviceCaptureMenuTile& HomeView::deviceTile() const
{
    return m_pills->deviceTile();
}

ScreenRecorderControl* HomeView::recorder() const
{
    const auto state = m_appState.lock();
    return state ? state->screenRecorder().get() : nullptr;
}

double HomeView::homeToolbarWidth() const
{
    const auto state = m_appState.lock();
    // Without a state there is no toolbar to size; the screenshot width is its narrowest.
    return state ? state->currentHomeWindowWidth() : 660;
}

HomeToolbarPillsInputs HomeView::pillsInputs()
{
    HomeToolbarPillsInputs inputs;
    static_cast<HomeToolbarPillsValues&>(inputs) = pillsValues();
    static_cast<HomeToolbarPillsActions&>(inputs) = m_pillsActions;
    return inputs;
}

HomeToolbarPillsValues HomeView::pillsValues()
{
    const auto state = m_appState.lock();
    HomeToolbarPillsValues values;
    values.isScreenshotMode = !state || state->captureMode.get() == Mode::screenshot;
    // The sound server records a microphone on every desktop this runs on.
    values.supportsMicrophoneCapture = true;
    values.capturesSystemAudio = m_preferences.capturesSystemAudio();
    values.capturesMicrophone = m_preferences.capturesMicrophone();
    values.recordingStartDelaySeconds = m_preferences.recordingStartDelaySeconds();
    values.screenshotStartDelaySeconds = m_preferences.screenshotStartDelaySeconds();
    values.isLoadingContent = m_isLoadingContent;
    values.isCaptureStartPending = state && state->recordingGates().pendingRecordingStartSource.get().has_value();
    values.isDeviceCaptureBusy = m_deviceCapture->isDeviceCaptureBusy();
    values.betaUpdateAvailable = state && state->betaUpdateAvailable.get();
    values.selectedMicrophoneDeviceID = m_preferences.microphoneDeviceID();
    if (const auto* window = m_services.recorder.windowCaptureUnavailable)
        values.windowUnavailableReason = window->get();
    values.recordingUnavailableReason = recordingUnavailableReason();
    if (const auto* screenshots = m_services.recorder.screenshotUnavailable)
        values.screenshotUnavailableReason = screenshots->get();
    // Without a screen sharing portal no window can be cast either.
    if (!values.windowUnavailableReason)
        values.windowUnavailableReason = values.recordingUnavailableReason;
    return values;
}

std::optional<std::string> HomeView::recordingUnavailableReason() const
{
    const auto* unavailable = m_services.recorder.screenCaptureUnavailable;
    return unavailable ? unavailable->get() : std::nullopt;
}

HomeToolbarPillsActions HomeView::pillsActions()
{
    const auto self = [weak = std::weak_ptr(m_self)](auto action) {
        return [weak, action](auto&&... arguments) {
            if (const auto live = weak.lock())
                action(**live, std::forward<decltype(arguments)>(arguments)...);
        };
    };
    HomeToolbarPillsActions actions;
    actions.onSelectScreenshotMode = self([](HomeView& view) { view.selectCaptureMode(Mode::screenshot); });
    actions.onSelectVideoMode = self([](HomeView& view) { view.selectCaptureMode(Mode::video); });
    actions.onSelectDisplay = self([](HomeView& view) { view.selectDisplay(); });
    actions.onDisplayButtonFrameChange = self([](HomeView& view, const Rect& frame) {
        const Rect rounded = frame.integral();
        if (rounded != view.m_displayButtonScreenFrame)
            view.m_displayButtonScreenFrame = rounded;
    });
    actions.onSelectWindow = self([](HomeView& view) { view.selectWindow(); });
    actions.onSelectArea = self([](HomeView& view) { view.selectArea(); });
    std::weak_ptr operations = m_deviceCapture;
    actions.onPrepareDeviceCapture = [operations](std::stop_token stop) {
        if (auto live = operations.lock())
            return live->prepareDeviceCapture(stop);
        Promise<DeviceCaptureStartOutcome> refused;
        refused.setValue(DeviceCaptureStartOutcome::denied());
        return refused.future();
    };
    actions.onStartDeviceCapture = [operations](const std::string& deviceUniqueID) {
        if (auto live = operations.lock())
            live->startDeviceCapture(deviceUniqueID);
    };
    actions.onCloseToolbar = [weakState = m_appState] {
        if (const auto live = weakState.lock())
            live->hideToolbar();
    };
    actions.onToggleMicrophone = self([](HomeView& view) { view.toggleMicrophoneCapture(); });
    actions.onToggleSystemAudio = self([](HomeView& view) {
        view.m_preferences.setCapturesSystemAudio(!view.m_preferences.capturesSystemAudio());
        if (auto* property = view.m_services.recorder.capturesSystemAudio)
            property->set(view.m_preferences.capturesSystemAudio());
    });
    actions.onSelectRecordingStartDelay = self([](HomeView& view, std::int64_t seconds) { view.m_preferences.selectRecordingStartDelay(seconds); });
    actions.onSelectScreenshotStartDelay = self([](HomeView& view, std::int64_t seconds) { view.m_preferences.selectScreenshotStartDelay(seconds); });
    actions.onCheckForUpdates = m_services.checkForUpdates;
    actions.microphoneDevices = [] { return MicrophoneInputDevice::available(); };
    actions.onSelectMicrophoneDevice = self([](HomeView& view, const std::string& identifier) { view.m_preferences.setMicrophoneDeviceID(identifier); });
    return actions;
}

void HomeView::scheduleSync()
{
    const auto state = m_appState.lock();
    if (m_syncScheduled || !state)
        return;
    m_syncScheduled = true;
    state->environment().mainExecutor.post([self = std::weak_ptr(m_self)] {
        if (auto live = self.lock())
            (*live)->sync();
    });
}

void HomeView::sync()
{
    m_syncScheduled = false;
    const auto state = m_appState.lock();
    const auto unavailable = recordingUnavailableReason();
    // Where nothing can be recorded the toolbar takes screenshots.
    if (unavailable && state && state->captureMode.get() == Mode::video)
        selectCaptureMode(Mode::screenshot);
    m_pills->setValues(pillsValues());
    if (!state)
        return;
    // A new width, or a notice coming or going, lays the toolbar window out again. Why nothing can be
    // recorded stands in the notice's place while it holds.
    const double width = homeToolbarWidth();
    const bool withHotkeyNotice = !unavailable && !state->hotkeys().failedActions().get().empty();
    const bool withNotice = withHotkeyNotice || unavailable.has_value();
    const bool relayout = (m_laidOutWidth && *m_laidOutWidth != width) || (m_laidOutWithNotice && *m_laidOutWithNotice != withNotice);
    if (m_shownHotkeyNotice != withHotkeyNotice)
        showNotice(withHotkeyNotice);
    m_shownHotkeyNotice = withHotkeyNotice;
    if (unavailable)
        m_recordingNotice->setReason(*unavailable);
    m_recordingNotice->setVisible(unavailable.has_value());
    m_laidOutWidth = width;
    m_laidOutWithNotice = withNotice;
    setFixedWidth(int(width));
    m_pills->move(0, withNotice ? hotkeyNoticeInset : 0);
    m_pills->adjustSize();
    if (relayout)
        state->reapplyHomeToolbarWindowLayout(false);
    // Leaving home (for a recording) ends the pickers.
    const AppScreen screen = state->currentScreen();
    if (screen != m_lastScreen && screen != AppScreen::home) {
        if (m_areaSelection)
            m_areaSelection->settleInterruptedSelection(*state, HomeAreaSelectionSession::Resolution::discard);
        m_windowSelection->handleHomeExit(*state);
    }
    m_lastScreen = screen;
}

void HomeView::recorderErrorChanged(const std::optional<std::string>& message)
{
    const auto state = m_appState.lock();
    // Each text the recorder publishes is shown once, from the time the view shows.
    if (!state || !m_hasBeenShown || message == m_lastRecorderError)
        return;
    m_lastRecorderError = message;
    if (message && !message->empty())
        state->errors().showError(*message);
}

void HomeView::preferenceChanged(AppPreferences::Key key)
{
    switch (key) {
    case AppPreferences::Key::capturesSystemAudio:
        if (auto* property = m_services.recorder.capturesSystemAudio)
            property->set(m_preferences.capturesSystemAudio());
        break;
    case AppPreferences::Key::capturesMicrophone:
        syncMicrophoneCapturePreferenceWithPermission();
        break;
    case AppPreferences::Key::recordsKeystrokes:
        if (auto* property = m_services.recorder.recordsKeystrokes)
            property->set(m_preferences.recordsKeystrokes());
        break;
    case AppPreferences::Key::recordingStartDelaySeconds:
    case AppPreferences::Key::screenshotStartDelaySeconds:
        m_preferences.resetInvalidDelays();
        break;
    default:
        break;
    }
    scheduleSync();
}

void HomeView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_hasBeenShown)
        return;
    m_hasBeenShown = true;
    m_preferences.writeBackDelays();
    if (auto* property = m_services.recorder.capturesSystemAudio)
        property->set(m_preferences.capturesSystemAudio());
    if (auto* property = m_services.recorder.recordsKeystrokes)
        property->set(m_preferences.recordsKeystrokes());
    syncMicrophoneCapturePreferenceWithPermission();
    registerWithSelectionBridge();
    // An error the recorder already holds is shown too.
    if (const auto* error = m_services.recorder.errorMessage)
        recorderErrorChanged(error->get());
}

void HomeView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOutNotice();
}

void HomeView::showNotice(bool shown)
{
    const bool reduce = (m_services.motion ? *m_services.motion : MotionPreferences::shared()).reduceMotion();
    m_noticeAnimation->stop();
    if (shown)
        m_notice->show();
    if (reduce || !isVisible()) {
        m_noticeProgress = shown ? 1 : 0;
        m_notice->setVisible(shown);
        layOutNotice();
        return;
    }
    m_noticeAnimation->setStartValue(m_noticeProgress);
    m_noticeAnimation->setEndValue(shown ? 1.0 : 0.0);
    m_noticeAnimation->start();
}

void HomeView::layOutNotice()
{
    m_notice->setGeometry(0, int(-noticeSlide * (1 - m_noticeProgress)), int(homeToolbarWidth()), HomeHotkeyFailureNoticeView::noticeHeight);
    m_recordingNotice->setGeometry(0, 0, int(homeToolbarWidth()), HomeRecordingUnavailableNoticeView::noticeHeight);
    if (auto* effect = static_cast<QGraphicsOpacityEffect*>(m_notice->graphicsEffect()))
        effect->setOpacity(m_noticeProgress);
}

void HomeView::selectCaptureMode(Mode mode)
{
    if (mode == Mode::video && recordingUnavailableReason())
        return;
    const auto state = m_appState.lock();
    if (!state || state->recordingGates().isRecordingLifecycleOccupied() || (recorder() && recorder()->needsAreaSelection())
        || AreaSelectionPresentationBridge::isAnySessionActive() || state->captureMode.get() == mode)
        return;
    auto& toolbar = state->toolbarPresentationState;
    toolbar.homeToolbarOriginXAnchor.reset();
    toolbar.homeToolbarPositionAnchor.reset();
    // The toolbar keeps its left edge, and its place, while its width changes.
    if (const auto window = state->registeredWindow(toolbar.homeToolbarWindow.lock(), KestrovaneWindowID::main)) {
        const Rect frame = window->frame();
        toolbar.homeToolbarOriginXAnchor = frame.minX();
        toolbar.homeToolbarPositionAnchor = HomeToolbarPlacement::PositionAnchor { frame.minX(), frame.minY() };
    }
    const Uuid token = Uuid::random();
    m_toolbarAnchorResetToken = token;
    state->captureMode.set(mode);
    state->environment().mainExecutor.postAfter(anchorResetDelay, [self = std::weak_ptr(m_self), weakState = m_appState, token, mode] {
        const auto live = self.lock();
        const auto held = weakState.lock();
        if (!live || !held || (*live)->m_toolbarAnchorResetToken != token || held->captureMode.get() != mode)
            return;
        held->toolbarPresentationState.homeToolbarOriginXAnchor.reset();
        held->toolbarPresentationState.homeToolbarPositionAnchor.reset();
    });
}

bool HomeView::mayBeginCapture(AppState& state)
{
    if (m_isLoadingContent || !state.canBeginHomeCaptureInteraction())
        return false;
    try {
        state.environment().lease.requireReadyForNewOperation();
    } catch (const std::exception& error) {
        state.errors().showError(error.what());
        return false;
    }
    return true;
}

void HomeView::selectDisplay()
{
    const auto state = m_appState.lock();
    if (!state || !mayBeginCapture(*state))
        return;
    const bool screenshot = state->captureMode.get() == Mode::screenshot;
    std::optional<ScreenshotLatencyTrace> trace;
    if (screenshot)
        trace = ScreenshotLatencyTrace::begin(ScreenshotLatencyKind::display, state->environment().clock);
    state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    auto& hooks = state->hooks();
    if (screenshot) {
        if (hooks.suspendScreenshotPreviewForCapture)
            hooks.suspendScreenshotPreviewForCapture();
        const auto displayID = screenshotToolbarDisplayID();
        if (!displayID) {
            if (hooks.restoreSuspendedScreenshotPreview)
                hooks.restoreSuspendedScreenshotPreview();
            state->errors().showError(homeText("Screen not found"));
            return;
        }
        m_services.capture.captureDisplayScreenshot(*displayID, *trace);
        return;
    }
    if (const auto displayID = toolbarDisplayID())
        return m_services.capture.startDisplayRecording(*displayID, std::nullopt);
    loadDisplaysThenRecord(*state);
}

void HomeView::loadDisplaysThenRecord(AppState& state)
{
    auto* displays = recorder();
    if (!displays)
        return;
    m_isLoadingContent = true;
    sync();
    displays->getAvailableDisplays([self = std::weak_ptr(m_self), weakState = state.weak_from_this()](
                                       std::optional<std::vector<ScreenRecorderControl::AvailableDisplay>> list, std::exception_ptr error) {
        const auto live = self.lock();
        const auto held = weakState.lock();
        if (!live || !held)
            return;
        HomeView& view = **live;
        view.m_isLoadingContent = false;
        view.sync();
        if (error || !list) {
            if (!held->canBeginHomeCaptureInteraction() || held->hasScreenshotSurfaceBlockingExclusiveOwnership())
                return;
            try {
                std::rethrow_exception(error ? error : std::make_exception_ptr(std::runtime_error(homeText("Screen not found"))));
            } catch (const std::exception& caught) {
                held->errors().handleCaptureError(caught);
            }
            return;
        }
        if (!held->canBeginHomeCaptureInteraction())
            return;
        auto display = view.resolvedToolbarDisplay(*list);
        if (!display && list->size() == 1 && list->front().id != 0)
            display = list->front();
        if (display)
            return view.m_services.capture.startDisplayRecording(display->id, display->name);
        if (!held->hasScreenshotSurfaceBlockingExclusiveOwnership())
            held->errors().showError(homeText("Screen not found"));
    });
}

void HomeView::selectWindow()
{
    const auto state = m_appState.lock();
    if (!state || !mayBeginCapture(*state))
        return;
    const bool screenshot = state->captureMode.get() == Mode::screenshot;
    state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::toolbar;
    // The desktop's own dialog lists every window; our picker would see only those XWayland shows.
    const auto& recorder = state->screenRecorder();
    const bool desktopChooses = recorder && recorder->desktopChoosesWindows();
    if (!screenshot && desktopChooses && m_services.capture.startWindowRecordingChosenByDesktop)
        return m_services.capture.startWindowRecordingChosenByDesktop();
    std::optional<ScreenshotLatencyTrace> trace;
    if (screenshot) {
        trace = ScreenshotLatencyTrace::begin(ScreenshotLatencyKind::window, state->environment().clock);
        if (desktopChooses && m_services.capture.captureWindowChosenByDesktop)
            return m_services.capture.captureWindowChosenByDesktop(*trace);
        if (state->hooks().suspendScreenshotPreviewForCapture)
            state->hooks().suspendScreenshotPreviewForCapture();
    }
    m_windowSelection->startSelection(state, std::move(trace), m_services.capture.captureWindowScreenshot, m_services.capture.startWindowRecordingByID);
}

void HomeView::selectArea()
{
    const auto state = m_appState.lock();
    if (!state || !mayBeginCapture(*state))
        return;
    state->requestAreaCaptureFromToolbar();
}

HomeViewRules::ToolbarPlace HomeView::toolbarPlace() const
{
    HomeViewRules::ToolbarPlace place { m_displayButtonScreenFrame, std::nullopt, std::nullopt, m_services.screens() };
    if (const auto state = m_appState.lock()) {
        if (const auto window = state->mainWindowForHotkey()) {
            place.hotkeyWindowFrame = window->frame();
            if (const auto screen = window->screen())
                place.hotkeyWindowDisplayID = screen->displayID;
        }
    }
    return place;
}

std::optional<HomeView::Screen> HomeView::toolbarScreenForDisplayCapture() const
{
    return HomeViewRules::toolbarScreenForDisplayCapture(toolbarPlace());
}

std::optional<std::uint32_t> HomeView::toolbarDisplayID() const
{
    return HomeViewRules::toolbarDisplayID(toolbarPlace());
}

std::optional<std::uint32_t> HomeView::screenshotToolbarDisplayID() const
{
    return HomeViewRules::screenshotToolbarDisplayID(toolbarPlace());
}

std::optional<ScreenRecorderControl::AvailableDisplay> HomeView::resolvedToolbarDisplay(
    const std::vector<ScreenRecorderControl::AvailableDisplay>& displays) const
{
    return HomeViewRules::resolvedToolbarDisplay(displays, toolbarPlace());
}

}
