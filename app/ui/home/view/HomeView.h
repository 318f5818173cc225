#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/state/AppScreen.h"
#include "app/state/CaptureMode.h"
#include "app/ui/home/flows/HomeDeviceCaptureOperations.h"
#include "app/ui/home/overlay/OverlayKeyPress.h"
#include "app/ui/home/pills/DeviceCaptureMenuTile.h"
#include "app/ui/home/pills/HomeToolbarPillsInputs.h"
#include "app/ui/home/selection/HomeWindowSelectionSession.h"
#include "app/ui/home/view/HomeCapturePreferences.h"
#include "app/ui/home/view/HomeViewRules.h"
#include "app/ui/home/view/MicrophonePreferenceRule.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/signal/Connection.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QVariantAnimation;

namespace kestrovane {

class AppState;
class HomeAreaSelectionSession;
class HomeHotkeyFailureNoticeView;
class HomeRecordingUnavailableNoticeView;
class HomeToolbarPills;
class MotionPreferences;
class OverlayPanel;
class ScreenRecorder;
class UserDefaults;

// What the home view keeps in step with on the screen recorder: its capture settings and the error
// it publishes. The owner keeps them alive as long as the view; any left out is not followed.
struct HomeViewRecorderFeed {
    PublishedProperty<bool>* capturesSystemAudio = nullptr;
    PublishedProperty<bool>* recordsKeystrokes = nullptr;
    const PublishedProperty<std::optional<std::string>>* errorMessage = nullptr;
    std::shared_ptr<const void> owner;
    PublishedProperty<bool>* capturesMicrophone = nullptr;
    // Whether an area selection is asked for: the view opens the area picker, or settles it when the
    // request ends.
    const PublishedProperty<bool>* needsAreaSelection = nullptr;
    // Why no single window can be captured on this desktop; the Window tile follows it.
    const PublishedProperty<std::optional<std::string>>* windowCaptureUnavailable = nullptr;
    // Why the screen cannot be recorded on this desktop at all (no screen sharing portal): the toolbar
    // says so above its controls, the Record mode and the Window tile are unavailable, and screenshots
    // go through the desktop's Screenshot portal.
    const PublishedProperty<std::optional<std::string>>* screenCaptureUnavailable = nullptr;
    // Why no screenshot can be taken either (no Screenshot portal): the Screen and Area tiles follow it.
    const PublishedProperty<std::optional<std::string>>* screenshotUnavailable = nullptr;
    // Asks for the microphone (the recorder sets its flag by the answer) and answers on the main thread.
    std::function<void(std::function<void(MicrophonePermissionResult)>)> requestMicrophoneAccess;

    // The recorder's own properties, the recorder held by the feed.
    static HomeViewRecorderFeed of(const std::shared_ptr<ScreenRecorder>&);
};

// The home toolbar's content while no recording runs. It keeps the capture settings (system audio,
// the microphone and its input, keystrokes, the two countdowns) in the user's preferences and the
// screen recorder in step with them; builds the pills' inputs on every change and places the
// shortcut-failure notice above them; and turns each click into a capture: Shot and Record switch
// the capture mode (the toolbar keeping its left edge while its width changes), Screen captures the
// toolbar's display, Window opens the window picker, Area asks for the area picker, and the Device
// tile captures an attached device. Each target first checks the capture gates and the recovery
// lease. Main thread only; deferred work runs on the state's executor.
class HomeView final : public QWidget {
public:
    using Screen = ScreenCoordinateHelpers::Screen;

    // The captures the targets start; one not given is the view's own.
    struct CaptureOperations {
        std::function<void(std::uint32_t displayID, ScreenshotLatencyTrace)> captureDisplayScreenshot;
        std::function<void(std::uint32_t displayID, std::optional<std::string> displayName)> startDisplayRecording;
        HomeWindowSelectionSession::CaptureWindowScreenshot captureWindowScreenshot;
        HomeWindowSelectionSession::StartWindowRecordingByID startWindowRecordingByID;
        // Where the desktop's dialog chooses the window, in place of the picker.
        std::function<void()> startWindowRecordingChosenByDesktop;
        std::function<void(ScreenshotLatencyTrace)> captureWindowChosenByDesktop;
    };

    struct Services {
        HomeDeviceCaptureOperations::Services deviceCapture;
        // Signals announcing a change of what the tile's busy look depends on beyond the state and
        // the device recorder (the screen recorder's).
        std::vector<const Signal<>*> busyChanges;
        DeviceCaptureMenuTile::Services tile;
        // The preferences; the state's when not given.
        std::shared_ptr<UserDefaults> defaults;
        HomeViewRecorderFeed recorder;
        // The screens now, in the desktop's order; by default the X display's.
        std::function<std::vector<Screen>()> screens;
        // The window picker; a new one when not given.
        std::shared_ptr<HomeWindowSelectionSession> windowSelection;
        // The area picker; a new one, made when first asked for, when not given.
        std::shared_ptr<HomeAreaSelectionSession> areaSelection;
        CaptureOperations capture;
        // The update button's check.
        std::function<void()> checkForUpdates;
        // The shortcut-failure notice's action; by default the settings on their shortcuts tab.
        std::function<void()> openShortcutSettings;
        const MotionPreferences* motion = nullptr;
        // Whether the microphone may be recorded now, asked afresh on a worker each time; by default
        // whether the sound server lets this user read its default source.
        std::function<bool()> isMicrophoneAuthorized;
    };

    // How long the toolbar keeps its place after a mode switch, in seconds.
    static constexpr double anchorResetDelay = 0.35;
    // How far the pills move down while the shortcut-failure notice shows.
    static constexpr int hotkeyNoticeInset = 72;

    HomeView(const std::shared_ptr<AppState>&, Services, QWidget* parent = nullptr);
    ~HomeView() override;

    DeviceCaptureMenuTile& deviceTile() const;
    HomeDeviceCaptureOperations& deviceCapture() const { return *m_deviceCapture; }
    HomeToolbarPills& pills() const { return *m_pills; }
    HomeCapturePreferences& preferences() { return m_preferences; }
    HomeWindowSelectionSession& windowSelection() const { return *m_windowSelection; }
    HomeHotkeyFailureNoticeView* hotkeyFailureNotice() const { return m_notice; }
    HomeRecordingUnavailableNoticeView* recordingUnavailableNotice() const { return m_recordingNotice; }
    // Why recording is unavailable on this desktop, as the recorder says; none where it is available.
    std::optional<std::string> recordingUnavailableReason() const;

    // The device operations, as the tile reaches them.
    Future<DeviceCaptureStartOutcome> prepareDeviceCapture(std::stop_token stop = {}) { return m_deviceCapture->prepareDeviceCapture(stop); }

    // The recordings the toolbar starts (HomeViewRecordingStart.cpp): each takes the one start slot,
    // counts down, puts up the recording overlay and starts its recorder, settling everything on every
    // way out. They are the capture operations of the targets unless others are given.
    void startDisplayRecording(std::uint32_t displayID, const std::optional<std::string>& displayName);
    void startWindowRecordingByID(std::uint32_t windowID, std::optional<StaticScreenshotWindowSnapshot>, bool restoreToolbarOnFailure);
    void startWindowRecordingChosenByDesktop();
    void startAreaRecording(const Rect&, std::optional<std::uint32_t> preferredDisplayID, bool restoreMainWindowIfStartFails, const Uuid& previewTransitionID);
    void startDeviceRecording(const std::string& deviceUniqueID);

    // The stills the toolbar takes (HomeViewScreenshots.cpp), each owning the one pending screenshot
    // and handing its image to the preview stack.
    void captureDisplayScreenshot(std::uint32_t displayID, const std::optional<ScreenshotLatencyTrace>&);
    void captureWindowScreenshot(const WindowUnderCursor&, std::optional<StaticScreenshotWindowSnapshot>, bool restoreToolbarOnFailure,
        std::set<std::uint64_t> additionalHiddenWindowNumbers, const std::optional<ScreenshotLatencyTrace>&);
    void captureDeviceScreenshot(const std::string& deviceUniqueID);

    // The microphone tile and the permission behind it (HomeViewMicrophone.cpp): turning the capture
    // on asks for the permission, and a permission refused before brings up the alert that leads to
    // the settings; on showing, on each activation and on every change of the preference the
    // preference and the recorder's flag are switched off where the permission is missing.
    void toggleMicrophoneCapture();
    void syncMicrophoneCapturePreferenceWithPermission();
    // Shows the permission alert once per request; a request made while it is up is served after.
    void presentMicrophonePermissionAlertIfNeeded();

    // The area picker and its hand-overs (HomeViewAreaRequests.cpp). Once shown the view installs these
    // three in the selection registry and removes them when it goes; the recorder's area request opens
    // the picker too, and its end settles a pick still on screen, showing the toolbar again when the
    // pick had hidden it.
    // Opens the area picker for the capture mode, when the recorder's request may be served now.
    void presentRequestedAreaSelection();
    // A screenshot-preview transition takes the screen: the pick settles restoring the preview (and the
    // toolbar it hid), and the window picker hands over to the transition.
    void transferSelectionToPreviewTransition();
    // Another owner takes the screen: the pick settles discarding, the window picker hands over.
    void dismissSelectionForOwnershipTransition();
    HomeAreaSelectionSession& areaSelection();
    const Uuid& selectionBridgeRegistrationID() const { return m_selectionBridgeRegistrationID; }

    // The pills' inputs as of now, every value and action. The values are read anew on every
    // change; the actions are made once and reach the view as it is when they run.
    HomeToolbarPillsInputs pillsInputs();
    HomeToolbarPillsValues pillsValues();
    // The toolbar's width: 802 points while recording is chosen, 660 for screenshots, 76 more with an
    // update available.
    double homeToolbarWidth() const;

    void selectCaptureMode(CaptureMode);
    void selectDisplay();
    void selectWindow();
    void selectArea();

    bool isLoadingContent() const { return m_isLoadingContent; }
    const Rect& displayButtonScreenFrame() const { return m_displayButtonScreenFrame; }
    // The display a Screen click captures, and the display list entry for it.
    std::optional<Screen> toolbarScreenForDisplayCapture() const;
    std::optional<std::uint32_t> toolbarDisplayID() const;
    std::optional<std::uint32_t> screenshotToolbarDisplayID() const;
    std::optional<ScreenRecorderControl::AvailableDisplay> resolvedToolbarDisplay(const std::vector<ScreenRecorderControl::AvailableDisplay>&) const;

    // The pointer helpers of the pickers' panels (HomeViewPointerHelpers.cpp), at the pointer now.
    // The panel whose frame holds the pointer, else the one framed like the main screen, else the
    // first; none without panels.
    static OverlayPanel* areaSelectionPanelUnderMouse(const std::vector<OverlayPanel*>& panels);
    // The arrow cursor again (every override cursor dropped), then each panel's own cursor re-applied.
    static void applyAreaSelectionCursor(const std::vector<OverlayPanel*>& panels);
    // A pointer move sent at once to the panel under the pointer (else the active window) when its
    // frame holds the pointer, so that the cursor shows before the pointer moves.
    static void postSyntheticMouseMovedForCursorRefresh(const std::vector<OverlayPanel*>& panels);

    // The cancel keys of the pickers: Escape, or W with the command key.
    static bool isOverlayCancelKeyEvent(const OverlayKeyPress& press) { return kestrovane::isOverlayCancelKeyEvent(press); }

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void applyMicrophoneOutcome(const MicrophonePreferenceRule::Outcome&);
    void registerWithSelectionBridge();
    void areaSelectionRequestChanged(bool needed);
    // Settles the pick restoring what it suspended; the toolbar comes back when the pick had hidden it.
    void settleAreaSelectionRestoringToolbar(AppState&);
    // The targets' capture operations not given are the view's own.
    void installOwnCaptureOperations();
    std::uint32_t fallbackRecordingTargetDisplayID() const;
    std::uint32_t fallbackScreenshotTargetDisplayID() const;

    // The view follows the state: a will-change announcement is read on the next turn, once the
    // change is made, and several in one turn are read once.
    void scheduleSync();
    HomeToolbarPillsActions pillsActions();
    void sync();
    void preferenceChanged(AppPreferences::Key);
    void recorderErrorChanged(const std::optional<std::string>&);
    // The gates every target checks first; false, with the lease's error shown, when it may not start.
    bool mayBeginCapture(AppState&);
    void loadDisplaysThenRecord(AppState&);
    void layOutNotice();
    void showNotice(bool shown);
    ScreenRecorderControl* recorder() const;
    HomeViewRules::ToolbarPlace toolbarPlace() const;

    std::weak_ptr<AppState> m_appState;
    Services m_services;
    HomeCapturePreferences m_preferences;
    std::shared_ptr<HomeDeviceCaptureOperations> m_deviceCapture;
    std::shared_ptr<HomeWindowSelectionSession> m_windowSelection;
    std::shared_ptr<HomeAreaSelectionSession> m_areaSelection;
    const Uuid m_selectionBridgeRegistrationID = Uuid::random();
    HomeToolbarPillsActions m_pillsActions;
    HomeToolbarPills* m_pills = nullptr;
    HomeHotkeyFailureNoticeView* m_notice = nullptr;
    HomeRecordingUnavailableNoticeView* m_recordingNotice = nullptr;
    QVariantAnimation* m_noticeAnimation = nullptr;
    // 0 with the notice gone, 1 with it fully in.
    double m_noticeProgress = 0;
    std::vector<Connection> m_connections;
    bool m_syncScheduled = false;
    bool m_isLoadingContent = false;
    bool m_hasBeenShown = false;
    Rect m_displayButtonScreenFrame;
    Uuid m_toolbarAnchorResetToken = Uuid::random();
    // What the last sync saw, to tell a change.
    std::optional<double> m_laidOutWidth;
    std::optional<bool> m_laidOutWithNotice;
    std::optional<bool> m_shownHotkeyNotice;
    std::optional<AppScreen> m_lastScreen;
    // The recorder's error text last shown.
    std::optional<std::string> m_lastRecorderError;
    bool m_showMicrophonePermissionAlert = false;
    bool m_isPresentingMicrophonePermissionAlert = false;
    NotificationCenter::Observation m_activationObservation;
    std::shared_ptr<HomeView*> m_self = std::make_shared<HomeView*>(this);
};

}
