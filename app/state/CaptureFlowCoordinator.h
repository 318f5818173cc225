#pragma once

#include "app/state/recorders/CaptureFlowCoordinating.h"
#include "platform/uuid/Uuid.h"

#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace kestrovane {

class AppState;
class Log;

// The one way into an area screenshot or an area selection: from the toolbar or the menu, from the
// area-screenshot hot key, and the area selection of a recording. It passes the gates (onboarding
// done, the shared recovery lease ready, the debounce, home ready, the screen-capture permission),
// asks the selection registry's hook to present the selection and keeps asking while none is on
// screen, and runs the hot-key screenshot as a chain of main-thread continuations. Owned by the
// application state, which it holds weakly: every operation and every late callback does nothing
// once the state is gone. Every asynchronous step carries an identity (the presentation token, the
// hot-key run's identifier) and acts only while it is still the current one. Main thread only.
class CaptureFlowCoordinator final : public CaptureFlowCoordinating, public std::enable_shared_from_this<CaptureFlowCoordinator> {
public:
    // Requests closer together than this, in seconds of continuous time, start one selection.
    static constexpr double areaScreenshotDebounceInterval = 0.3;
    // A requested selection is asked for again this many times, this far apart, before it is given up.
    static constexpr int presentationRetryLimit = 40;
    static constexpr double presentationRetryDelay = 0.05;

    static std::shared_ptr<CaptureFlowCoordinating> make(std::weak_ptr<AppState>);
    explicit CaptureFlowCoordinator(std::weak_ptr<AppState>);

    void triggerAreaScreenshot(AreaSelectionObservability::EntrySource) override;
    void triggerHotkeyAreaScreenshot() override;
    void beginAreaSelectionFromHome() override;
    void cancelHotkeyAreaScreenshot(bool keepToolbarHidden) override;
    void settlePendingAreaSelectionForOwnershipTransition() override;

    static const Log& logger();

private:
    // What one hot-key screenshot carries from step to step.
    struct HotkeyRun {
        Uuid id;
        int delaySeconds = 0;
        std::optional<double> scale;
        std::stop_token stopped;
    };

    // The gates. Each answers whether the operation may go on, and has done what a refusal does.
    // Before onboarding is complete: the welcome window, when the install flow allows it.
    bool passesOnboardingGate(AppState&);
    // The lease's own text as the error.
    bool passesLeaseGate(AppState&);
    // Without permission: no message; the waiting error dropped and the toolbar shown with its notice.
    bool passesPermissionGate(AppState&);

    // Brings up the toolbar window a toolbar or menu request needs, remembering whether it showed.
    void bringUpToolbarWindowForAreaScreenshot(AppState&);
    // Calls the registry's presentation hook when installed; answers whether a session is now active,
    // which settles the presentation.
    bool presentAreaSelectionIfInstalled(AppState&);
    void retryAreaSelectionPresentationBridgeIfNeeded(const Uuid& retryID, int attempt, int maxAttempts, double retryDelay);
    void abandonPendingAreaSelection(AppState&);
    bool canRestoreAbandonedAreaSurface(AppState&) const;
    // Resets the registry's toolbar visibility; answers whether it was visible.
    static bool takeToolbarBootstrapVisibility();

    // The hot-key screenshot's steps, each resumed through a callback that holds the coordinator
    // weakly and finds the state again.
    void startHotkeyAreaScreenshotTask(AppState&, HotkeyRun);
    void hotkeyTriggerReleased(AppState&, const HotkeyRun&, bool released);
    void hotkeyCountdownEnded(AppState&, const HotkeyRun&, bool completed);
    void captureHotkeyArea(AppState&, const HotkeyRun&);
    void hotkeyCaptureFailed(AppState&, const HotkeyRun&, std::exception_ptr);
    // The run's end: only the current run puts the surfaces back.
    static void finishHotkeyRun(AppState&, const Uuid& id, bool keepToolbarHidden);
    // A callback that runs the step while both the coordinator and the state still exist.
    template<typename Step>
    auto resumeWith(Step step)
    {
        return [weakSelf = weak_from_this(), step = std::move(step)](auto&&... arguments) {
            auto self = weakSelf.lock();
            auto state = self ? self->m_appState.lock() : nullptr;
            if (state)
                step(*self, *state, std::forward<decltype(arguments)>(arguments)...);
        };
    }

    std::weak_ptr<AppState> m_appState;
    double m_lastAreaScreenshotRequestUptime = 0;
    Uuid m_areaSelectionPresentationRetryID = Uuid::random();
};

}
