#pragma once

#include "app/ui/home/overlay/OverlayKeyMonitor.h"
#include "platform/exec/MainExecutor.h"
#include "platform/uuid/Uuid.h"

#include <QScreen>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane {

class MotionPreferences;
class OverlayBackdrop;
class OverlayPanel;
class StartCountdownState;

// What sets the recording and the screenshot countdowns apart.
struct StartCountdownPolicy {
    // The line above the number (a localizable key).
    std::string caption;
    // The delays that show a countdown; any other starts at once.
    std::vector<int> acceptedDelays;
    // Whether a caller that is already cancelled gets false at once, and a caller cancelled by the
    // last second gets false: the screenshot countdown's rule.
    bool requiresLiveCaller = false;
};

// The collaborators of a countdown session; the unset ones are the application's.
struct StartCountdownServices {
    MainExecutor* executor = nullptr;
    // The screen showing a display (a RandR output), or none.
    std::function<QScreen*(std::uint32_t displayID)> screenForDisplay;
    std::shared_ptr<const OverlayBackdrop> backdrop;
    OverlayKeyMonitor* keyMonitor = nullptr;
    const MotionPreferences* motion = nullptr;
};

// A full-screen countdown before a capture starts: one number a second on the display that is to be
// captured, which Escape or Ctrl+W (Super+W too) cancels. A session runs one countdown at a time; a
// new run ends the one before, which answers false. Everything runs on the main executor; the
// one-second steps count on its continuous clock.
//
// A session is idle (no run, no panel, no key filter) or counting (one run identity, at most one panel
// on the target screen, one key filter). The panel ignores the mouse, so clicks reach what lies
// beneath, and takes the keyboard while it is up; every end of a run closes it, which lets the
// keyboard go.
class StartCountdownSession {
public:
    using DisplayID = std::uint32_t;
    // Called once, on the main executor: true to go on with the capture, false when cancelled.
    using Completion = std::function<void(bool proceed)>;

    using Services = StartCountdownServices;

    StartCountdownSession(StartCountdownPolicy, Services = {});
    // A run in progress ends: its panel and key filter go and it answers false.
    virtual ~StartCountdownSession();
    StartCountdownSession(const StartCountdownSession&) = delete;
    StartCountdownSession& operator=(const StartCountdownSession&) = delete;

    // Counts `seconds` down on the display's screen (the main screen for a display no screen shows, the
    // first without a main one; unseen without screens) and answers true once 1 has been shown for a
    // second, the panel already gone. A delay that is not accepted (0 or less, or not among the
    // policy's delays) answers true at once, before run returns, and leaves a running countdown alone.
    // Stopping `awaiting` cancels the run as cancel() does. A note, where given, stands under the hint
    // for the whole run.
    void run(int seconds, DisplayID targetDisplayID, std::stop_token awaiting, Completion, const std::string& note = {});
    // Ends the countdown in progress, which answers false on the next turn; nothing when idle.
    void cancel();

    const StartCountdownPolicy& policy() const { return m_policy; }
    bool isCounting() const { return m_currentRunID.has_value(); }
    // The panel now on screen, if any.
    OverlayPanel* panel() const;
    bool hasCancelMonitor() const { return !m_keyMonitors.empty(); }
    // The number the running countdown shows; none when idle.
    std::optional<long long> remainingSeconds() const;

private:
    class Wait;
    struct Run;

    bool accepts(int seconds) const;
    void step(const std::shared_ptr<Run>&, long long value);
    void conclude(const std::shared_ptr<Run>&);
    void cancel(const Uuid& runID);
    void cancelSleepTask();
    void present(const std::shared_ptr<StartCountdownState>&, DisplayID targetDisplayID, const std::string& note);
    void installCancelMonitor(const Uuid& runID);
    void removeCancelMonitor(const std::optional<Uuid>& runID);
    void dismiss();

    StartCountdownPolicy m_policy;
    MainExecutor& m_executor;
    std::function<QScreen*(DisplayID)> m_screenForDisplay;
    std::shared_ptr<const OverlayBackdrop> m_backdrop;
    OverlayKeyMonitor& m_keyMonitor;
    const MotionPreferences& m_motion;

    std::vector<std::unique_ptr<OverlayPanel>> m_panels;
    std::optional<Uuid> m_currentRunID;
    std::shared_ptr<Wait> m_currentSleepTask;
    std::vector<OverlayKeyMonitor::Token> m_keyMonitors;
    std::optional<Uuid> m_keyMonitorRunID;
    std::shared_ptr<StartCountdownState> m_currentState;
    // Lets late work tell that the session is gone.
    std::shared_ptr<StartCountdownSession*> m_self;
};

}
