#pragma once

#include "tests/journeys/JourneyWidgetDriver.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrovane::test {

// Everything a journey runs in: the application installed by `cmake --install` into a private
// prefix (its manifest verified), a private X server, sound server and session bus, and a scratch home
// with its XDG folders, the user having finished onboarding. The application, started from the
// installed tree, carries the driver plugin, through which the journey reads its widgets; the journey
// acts through the X server alone. Screenshots and the application's log go into the journey's output
// folder in the build tree, which stays after the run.
class JourneyDesktop {
public:
    // `automation`: the user has turned local automation on, so agents may connect. Their peer check
    // wants the application and the agent in one login session: the journey's own process is given one
    // (see ensureLoginSession); where the machine refuses, the desktop says so and supplies a session
    // to the processes it starts through the check's session reader (JourneyAuditSession), preloaded
    // into the application. KV_JOURNEY_WITHOUT_LOGIN=1 takes that way on any machine.
    explicit JourneyDesktop(const std::string& journeyName, bool automation = false);
    ~JourneyDesktop();
    JourneyDesktop(const JourneyDesktop&) = delete;
    JourneyDesktop& operator=(const JourneyDesktop&) = delete;

    // Why the desktop could not be made; empty when it was.
    const std::string& failure() const { return m_failure; }
    // Why the desktop supplies the login session itself; empty when the machine gave one.
    const std::string& suppliedSessionReason() const { return m_suppliedSessionReason; }

    const std::filesystem::path& tree() const { return m_tree; }
    const std::filesystem::path& home() const { return m_home; }
    const std::filesystem::path& outputFolder() const { return m_output; }
    const PrivateSoundServer& sound() const { return *m_sound; }
    // The environment the application and everything a journey runs beside it see: NAME=value.
    const std::vector<std::string>& environment() const { return m_environment; }

    // Starts bin/kestrovane of the tree; false when it could not be started.
    bool startApplication();
    // Whether the application still runs.
    bool applicationRuns();
    // Sends the application the signal (SIGTERM, as a logout or a service manager does) and waits for
    // its end, at most the limit given: how it ended, or nothing when it still ran then (it is then
    // killed).
    std::optional<ChildEnd> endApplication(int signalNumber, std::chrono::milliseconds limit);
    // The lines of the application's log that tell of a crash: the C++ runtime's own messages and the
    // sanitizers' reports.
    std::vector<std::string> applicationCrashLines() const;
    // The journey's last step: SIGTERM, as a logout sends it, and the application quits by itself,
    // with status 0 and no crash in its log.
    void expectCleanEnd();
    // Waits for the application to end by itself (a Quit the journey chose, say), at most the limit
    // given: how it ended, or nothing when it still ran then (it is then killed).
    std::optional<ChildEnd> waitForApplicationEnd(std::chrono::milliseconds limit);
    JourneyWidgetDriver& driver() { return *m_driver; }

    // Saves the whole screen as <output>/<NN>-<step>.png, numbered in the order taken (a step taken
    // again at once replaces its picture); answers its path.
    std::filesystem::path screenshot(const std::string& step);

    // Moves the pointer to the middle of the widget and clicks it, as a person does; false when no
    // shown, enabled widget of that name came within the time.
    bool click(const std::string& objectName);
    // Moves the pointer over the widget without clicking.
    bool hover(const std::string& objectName);
    // Starts a program beside the application (a window to look at, say), ended with the desktop;
    // false when it could not be started.
    bool startBeside(const std::vector<std::string>& arguments, const std::string& logName);
    // Runs xdotool on the private display; its exit status.
    int xdotool(const std::vector<std::string>& arguments);

    // Runs a program with the desktop's environment and waits for it; its exit status (-1 when it
    // could not run or died by a signal). Its output goes to <output>/<logName>.log.
    int run(const std::vector<std::string>& arguments, const std::string& logName);

    // Gives this process (and so every process it starts) a login session when it has none, the way a
    // login does: by writing its login user. False, with the reason, when the machine refuses.
    static bool ensureLoginSession(std::string& reason);

private:
    void prepareHome(bool automation);
    // Gives the processes the desktop starts a login session of their own, the application reading
    // it through the preloaded session reader.
    void supplySession(const std::string& reason);
    bool install();
    std::optional<std::pair<int, int>> middleOf(const std::string& objectName);

    std::string m_failure;
    std::filesystem::path m_output;
    std::unique_ptr<TemporaryDirectory> m_root;
    std::filesystem::path m_tree;
    std::filesystem::path m_home;
    std::unique_ptr<PrivateXServer> m_display;
    std::unique_ptr<PrivateSoundServer> m_sound;
    std::unique_ptr<PrivateMessageBus> m_bus;
    std::vector<std::string> m_environment;
    // What the application alone is started with besides: the session reader's preload.
    std::vector<std::string> m_applicationEnvironment;
    std::string m_suppliedSessionReason;
    std::unique_ptr<JourneyWidgetDriver> m_driver;
    pid_t m_application = -1;
    std::vector<pid_t> m_beside;
    int m_screenshots = 0;
    std::string m_lastScreenshot;
};

}

// The desktop, or a skip (a failure in CI, where every daemon must be there) saying what is missing.
#define KV_REQUIRE_JOURNEY_DESKTOP(desktop)                                                          \
    do {                                                                                             \
        if (!(desktop).failure().empty()) {                                                          \
            if (::kestrovane::test::runningInCI())                                                   \
                FAIL() << (desktop).failure();                                                       \
            GTEST_SKIP() << (desktop).failure();                                                     \
        }                                                                                            \
    } while (false)
