#pragma once

#include "tests/journeys/JourneyWidgetDriver.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/HeadlessSwayDesktop.h"
#include "tests/support/PrivateMessageBus.h"
#include "tests/support/PrivatePipeWire.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrovane::test {

class X11CompositingManager;
class X11Wallpaper;
class X11WindowManager;

// What the journey's X server runs besides the application: nothing, or a window manager (openbox) that
// frames, places and focuses the windows, as a person's desktop does, alone or with a compositing manager
// (xcompmgr) that draws the windows, translucent parts and all, over a wallpaper. Or a Wayland desktop, where the
// application is an X11 client of XWayland in a headless sway: its screen reached through a portal on the
// session bus, the journey's own (wayland) or the real one with its wlroots backend (waylandPortal).
enum class JourneyDesktopKind { bare, windowManager, windowManagerComposited, wayland, waylandPortal };

// "bare", "openbox", "openbox-composited", "sway" or "sway-wlr": the name of the desktop's folder and of its test cases.
std::string journeyDesktopName(JourneyDesktopKind);
// The desktops of the X server a journey runs on: bare and openbox, and openbox with a compositing manager
// when asked.
enum class JourneyComposited { no, yes };
std::vector<JourneyDesktopKind> journeyDesktops(JourneyComposited = JourneyComposited::no);
// How GoogleTest shows the parameter of a journey's case.
inline void PrintTo(JourneyDesktopKind kind, std::ostream* out)
{
    *out << journeyDesktopName(kind);
}

// The lines of an application's log that tell of a crash: the C++ runtime's own messages and the
// sanitizers' reports.
std::vector<std::string> crashLinesIn(const std::filesystem::path& log);

// Fails the test unless the application ended by itself within the time it was given (`end` is none
// when it did not), with status 0 and no crash line in its log. `waitedFor` says how long after what
// ("20 s after SIGTERM").
void expectEndedCleanly(const std::optional<ChildEnd>& end, const std::filesystem::path& log, const std::string& waitedFor);

// Everything a journey runs in: the application installed by `cmake --install` into a private
// prefix (its manifest verified), a private X server (with a window manager when asked), sound server
// and session bus, and a scratch home with its XDG folders and nothing of the application's in them:
// its first launch is ahead. The application, started from the installed tree, carries the driver
// plugin, through which the journey reads its widgets; the journey acts through the X server alone.
// Screenshots and the application's logs go into <journeys>/<journey>/<desktop>/ in the build tree,
// which stays after the run.
class JourneyDesktop {
public:
    // `agentsConnect`: agents will connect once the person turns local automation on. Their peer
    // check wants the application and the agent in one login session: the journey's own process is
    // given one (see ensureLoginSession); where the machine refuses, the desktop says so and supplies a
    // session to the processes it starts through the check's session reader (JourneyAuditSession),
    // preloaded into the application. KV_JOURNEY_WITHOUT_LOGIN=1 takes that way on any machine.
    explicit JourneyDesktop(const std::string& journeyName, JourneyDesktopKind = JourneyDesktopKind::bare, bool agentsConnect = false);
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
    // The session bus the application is given.
    const std::string& busAddress() const { return m_busAddress; }
    // The Wayland desktop's PipeWire session and compositor; only on a Wayland desktop.
    const PrivatePipeWire& pipeWire() const { return *m_pipeWire; }
    const HeadlessSwayDesktop& sway() const { return *m_sway; }
    // The environment the application and everything a journey runs beside it see: NAME=value.
    const std::vector<std::string>& environment() const { return m_environment; }

    // Starts bin/kestrovane of the tree; false when it could not be started.
    bool startApplication();
    // Starts the application the way a person or the desktop does by name or entry (a login shell's
    // `kestrovane`, a menu entry's Exec): the command is what later steps treat as the application, and
    // what endApplication ends; false when it could not be started.
    bool startApplicationWith(const std::vector<std::string>& command);
    // Starts bin/kestrovane again while the application runs, as a person does to bring it forward
    // (without the journey's driver plugin, which the running one holds): the later launch hands over
    // to the running one and ends. Its exit status.
    int launchAgain(const std::string& logName);
    // The first launch as a person meets it: the welcome window, walked through by its buttons (the
    // permission rows answered as this desktop answers them) to the home toolbar; then the application
    // is quit and started again, and comes straight to the toolbar. Fails the test where a step does not
    // come; the application runs on the toolbar after it. `rowStatuses` names, for the rows of the
    // permissions step it lists (by their names without "_status"), the status each must read then.
    // `everySettingsPaneFirst`: once the toolbar shows, and before the quit, the person goes through
    // every pane of the settings (goThroughEverySettingsPane).
    void completeOnboardingAsAPerson(const std::vector<std::pair<std::string, std::string>>& rowStatuses = {}, bool everySettingsPaneFirst = false);
    // Opens the settings from the toolbar's menu and shows each of its panes by its button in the
    // sidebar: each reads its title, shows a control of its own and is drawn on the screen; then closes
    // the window. Fails the test where one does not.
    void goThroughEverySettingsPane();
    // Opens the settings window as a person does where no tray shows the application's menu (a right
    // click on the toolbar, Settings…), and on its Automation tab turns "Allow local automation" on;
    // the setting is stored and the server ready when it returns, the settings window closed.
    void turnOnLocalAutomationInSettings();
    // Moves the installed tree to that folder (in place of an empty folder there), as a person moves an
    // installation to where it stays, and the application starts from there next; false, with the
    // tree left where it was, when it could not be moved.
    bool moveTree(const std::filesystem::path& to);
    // Installs this build with `cmake --install` into that prefix (one other packages and the home's own
    // files may share, as ~/.local), as a person installs it where it stays, and the application starts
    // from there next; false, with the log in <output>/install-prefix.log, when it could not.
    bool installTree(const std::filesystem::path& prefix);
    // Whether the application still runs.
    bool applicationRuns();
    // Sends the application the signal (SIGTERM, as a logout or a service manager does; 0 sends none)
    // and waits for its end, at most the limit given: how it ended, or nothing when it still ran then (it is then
    // killed).
    std::optional<ChildEnd> endApplication(int signalNumber, std::chrono::milliseconds limit);
    // The lines of the application's log that tell of a crash: the C++ runtime's own messages and the
    // sanitizers' reports.
    std::vector<std::string> applicationCrashLines() const;
    // The journey's last step: the signal, SIGTERM as a logout sends it (0 for none, when the person
    // asked the application to quit), and the application quits by itself, with status 0 and no crash
    // in its log.
    void expectCleanEnd(int signalNumber = SIGTERM);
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
    // Clicks the item of the shown menu that reads that text; false when none came within the time.
    bool chooseMenuItem(const std::string& text);
    // Opens the settings window as a person does where no tray shows the application's menu: a right
    // click on the toolbar, Settings…; false when the menu or its item did not come.
    bool openSettings();
    // What the driver reports of the shown widget of that name that satisfies the condition, its "x" and
    // "y" where the X server has its window: on a Wayland desktop the compositor places the windows
    // XWayland maps where it likes, and the application may not have heard yet where. Nothing when none
    // came within the time.
    std::optional<nlohmann::json> placed(const std::string& objectName, const std::function<bool(const nlohmann::json&)>& condition = {});
    // Moves the pointer there, as a person's hand does, and waits until the X server has it there.
    bool movePointer(int x, int y);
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
    // The PipeWire session and the compositor with XWayland, with the real desktop portal where asked;
    // false, with the failure, where one did not start.
    bool startWaylandDesktop(bool realPortal);
    void prepareHome();
    // Gives the processes the desktop starts a login session of their own, the application reading
    // it through the preloaded session reader.
    void supplySession(const std::string& reason);
    bool install();
    // The X= and Y= lines of what a program of xdotool's prints with --shell; nothing when it failed.
    std::optional<std::pair<int, int>> shellPosition(const std::vector<std::string>& arguments, const std::string& logName);
    // Where the X server has the window (its id as the driver gives it), relative to the root.
    std::optional<std::pair<int, int>> windowOrigin(std::int64_t window);
    std::optional<std::pair<int, int>> middleOf(const std::string& objectName);
    bool clickAt(const nlohmann::json& shown);
    // Opens the application's menu as a person does where no tray shows it: a right click on the toolbar.
    bool openApplicationMenu();
    // The welcome window's step shown, walked on by its button to the next step's name.
    void welcomeStep(const std::string& step, const std::string& button, const std::string& next);

    std::string m_failure;
    std::filesystem::path m_output;
    std::unique_ptr<TemporaryDirectory> m_root;
    std::filesystem::path m_tree;
    std::filesystem::path m_home;
    std::unique_ptr<PrivateXServer> m_display;
    std::unique_ptr<PrivatePipeWire> m_pipeWire;
    std::unique_ptr<HeadlessSwayDesktop> m_sway;
    std::string m_xDisplay;
    std::string m_busAddress;
    std::unique_ptr<X11WindowManager> m_windowManager;
    std::unique_ptr<X11Wallpaper> m_wallpaper;
    std::unique_ptr<X11CompositingManager> m_compositingManager;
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

// The journey's cases once on each desktop of the X server, named <case>/bare and <case>/openbox, and given
// JourneyComposited::yes on openbox with a compositing manager too (<case>/openbox_composited: a test's
// name holds no dash); the suite is a fixture of the desktop's kind (testing::TestWithParam<JourneyDesktopKind>).
#define KV_INSTANTIATE_JOURNEY_DESKTOPS(suite, ...)                                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Desktops, suite, testing::ValuesIn(::kestrovane::test::journeyDesktops(__VA_ARGS__)),                                  \
        [](const testing::TestParamInfo<::kestrovane::test::JourneyDesktopKind>& kind) {                                                            \
            auto name = ::kestrovane::test::journeyDesktopName(kind.param);                                                                         \
            std::replace(name.begin(), name.end(), '-', '_');                                                                                      \
            return name;                                                                                                                            \
        })
