#pragma once

#include "app/capture/permissions/ScreenCaptureAccess.h"
#include "app/capture/targets/RecordingStartEvent.h"
#include "app/state/AppStateHooks.h"
#include "app/state/flows/errors/ErrorPresentationDriver.h"
#include "app/state/permissions/HomeCapturePermissionGate.h"
#include "app/state/permissions/PermissionProbe.h"
#include "app/state/placement/RecordingOverlayPlacement.h"
#include "app/state/windows/DisplayScreen.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/geometry/Rect.h"
#include "platform/signal/Connection.h"
#include "platform/signal/PublishedProperty.h"
#include "platform/uuid/Uuid.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QStackedLayout;
class QUrl;

namespace kestrovane {

class AppState;
class AppWindow;
class AreaHighlightPanel;
class Localizer;
class ScreenRecorder;
class SettingsOpener;

// What the toolbar's root view follows of the screen recorder: its published start event, recording
// flag, permission status and area, and where the recording overlay belongs. The owner keeps them
// alive as long as the view.
struct HomeToolbarRecorderFeed {
    const PublishedProperty<std::optional<RecordingStartEvent>>* recordingStartEvent = nullptr;
    const PublishedProperty<bool>* isRecording = nullptr;
    const PublishedProperty<ScreenCapturePermissionStatus>* permissionStatus = nullptr;
    const PublishedProperty<std::optional<Rect>>* activeAreaRect = nullptr;
    // The display the overlay goes to: the recording's, else the content filter's, else the one given.
    std::function<std::optional<std::uint32_t>(std::optional<std::uint32_t> fallbackDisplayID)> recordingOverlayTargetDisplayID;
    std::shared_ptr<const void> owner;
    // Why this desktop cannot let the screen be captured at all; none where it can.
    const PublishedProperty<std::optional<std::string>>* screenCaptureUnavailable = nullptr;
    // Shows the desktop's own dialog for the screen (the portal's) and publishes the answer; unset where
    // nothing asks the user and the notice's button opens the help instead.
    std::function<void()> requestScreenCapture;

    // The recorder's own properties, the recorder held by the feed.
    static HomeToolbarRecorderFeed of(const std::shared_ptr<ScreenRecorder>&);
};

// The floating toolbar window's content for the life of the application. It routes what the window
// shows: nothing before onboarding is complete, the capture permission notice while the screen or the
// input permission is missing, nothing while the permissions are being read or a recording runs, and
// the toolbar's home view otherwise (made anew each time that route is entered). And it turns
// application-wide changes into window work: the recording overlay at each recording start and its
// removal on the way home, the capture permission gate, the queued error alerts one at a time, the
// menu-bar item, the launch checks, the area highlight hooks and the requests to open the settings or
// re-place the toolbar. Main thread only; deferred work runs in tasks on the state's executor.
class HomeToolbarRootView final : public QWidget {
public:
    enum class Route { nothing, permissionNotice, home };

    struct Services {
        // None when the application has no screen recorder.
        HomeToolbarRecorderFeed recorder;
        PermissionProbe permissions;
        // The menu-bar item at the toolbar's appearance: made if need be, checked once, bound to the
        // recorders.
        std::function<void()> initializeStatusItem;
        // The process's opener when none is given.
        SettingsOpener* settings = nullptr;
        // The screens the area highlight panels cover, in the desktop's order; the state's window
        // system's when unset.
        std::function<std::vector<DisplayScreen>()> screens;
        // Whether a compositing manager runs, asked as panels are made; the desktop's when unset.
        std::function<bool()> hasCompositingManager;
        // Whether a shown panel lets clicks through (an empty input region); none where the server
        // cannot say. The X server's answer when unset.
        std::function<std::optional<bool>(const AreaHighlightPanel&)> panelPassesInput;
        // Gives one of our windows its level among our own and raises it, our windows on higher
        // levels staying above it; a plain raise when unset.
        std::function<void(QWidget&, int level)> setWindowLevel;
        // Opens the capture permission help; the desktop's URL handler when unset.
        std::function<void(const QUrl&)> openURL;
        // The toolbar's home view; an empty view while unset.
        std::function<QWidget*()> makeHomeView;
        // The process's when none is given.
        const Localizer* localizer = nullptr;
    };

    static constexpr const char* logCategory = "HomeToolbarRootView";
    static constexpr const char* fallbackLogFormat = "Recording became active without recordingStartEvent; falling back overlay placement to displayID=%u";

    HomeToolbarRootView(const std::shared_ptr<AppState>&, Services, QWidget* parent = nullptr);
    ~HomeToolbarRootView() override;

    Route route() const { return m_route; }
    // The view the route shows; none for nothing.
    QWidget* routedContent() const { return m_content; }
    const HomeCapturePermissionGate& permissionGate() const { return m_permissionGate; }
    bool hasRefreshedPermissionGate() const { return m_hasRefreshedPermissionGate; }
    const std::optional<Uuid>& lastAppliedRecordingStartToken() const { return m_lastAppliedRecordingStartToken; }
    bool isPresentingErrorAlert() const { return m_errors && m_errors->isPresenting(); }

    // The reactions, as the view's observations call them.
    void handleAppear();
    void handleDisappear();
    void handleApplicationDidBecomeActive();
    void handleCurrentScreenChange(AppScreen);
    void handleRecordingStartEvent(const RecordingStartEvent&);
    void handleRecordingStateChange(bool isRecording);
    void handlePermissionStatus(ScreenCapturePermissionStatus);
    void handleOnboardingCompletion();
    void syncPermissionGateFromCurrentStatus();
    void presentRecordingOverlay(const RecordingOverlayPlacement&, const std::string& reason);

    // The area highlight panels: made one per screen when the screens differ from them, re-framed,
    // given the area and brought to the front; dismissal closes them all.
    void showAreaHighlightPanels(const Rect& area);
    void dismissAreaHighlightPanels();
    bool areaHighlightPanelsMatchCurrentScreens(const std::vector<DisplayScreen>&) const;
    void updateAreaHighlightPanel(AreaHighlightPanel&, const Rect& screenFrame, const Rect& areaRect);
    // Index i belongs to the i-th screen at the time they were made.
    const std::vector<std::unique_ptr<AreaHighlightPanel>>& areaHighlightPanels() const { return m_areaHighlightPanels; }

    // Whether two published areas count as the same: both absent, or every edge measure within half
    // a point.
    static bool isRepeatedArea(const std::optional<Rect>& previous, const std::optional<Rect>& next);

protected:
    void showEvent(QShowEvent*) override;

private:
    bool hasCompletedOnboarding() const;
    // Routes again when the onboarding flag, the gate or the current screen changed what shows.
    void updateRoute();
    // What tells one permission notice from another: its title, and a refusal told.
    std::string permissionNoticeKey() const;
    QWidget* makeContent(Route);
    QWidget* makePermissionNotice();
    // The permission-gate task of an appearance or an onboarding completion (reset to checking
    // first) or of an activation (not reset).
    void schedulePermissionGateRefresh(bool resetsToChecking);
    std::shared_ptr<AppWindow> registeredToolbarWindow() const;
    std::vector<DisplayScreen> currentScreens() const;
    // After the panels first map: whether the server lets clicks through them. When it does not, they
    // close, and no more are shown.
    void confirmAreaHighlightPanelsPassInput();
    void installObservations();
    void handleActiveAreaRect(const std::optional<Rect>&);
    ScreenCapturePermissionStatus recorderPermissionStatus() const;
    void syncPermissionGate(ScreenCapturePermissionStatus recorderStatus);

    std::weak_ptr<AppState> m_appState;
    Services m_services;
    QStackedLayout* m_stack;
    Route m_route = Route::nothing;
    QPointer<QWidget> m_content;
    HomeCapturePermissionGate m_permissionGate = HomeCapturePermissionGate::checking();
    // The desktop's dialog refused the screen: its notice says so.
    bool m_refusedByTheDesktop = false;
    bool m_hasRefreshedPermissionGate = false;
    std::optional<Uuid> m_lastAppliedRecordingStartToken;
    // The recorder's start event as last announced.
    std::optional<RecordingStartEvent> m_recordingStartEvent;
    bool m_lastOnboardingCompleted = false;
    bool m_hasAppeared = false;
    std::optional<bool> m_lastIsRecording;
    std::optional<std::optional<Rect>> m_lastActiveAreaRect;
    std::vector<std::unique_ptr<AreaHighlightPanel>> m_areaHighlightPanels;
    bool m_areaHighlightPanelsNeedInputCheck = false;
    bool m_areaHighlightPanelsRefused = false;
    std::unique_ptr<ErrorPresentationDriver> m_errors;
    std::vector<Connection> m_connections;
    std::vector<NotificationCenter::Observation> m_notificationObservations;
};

}
