#include "tests/journeys/JourneyDesktop.h"

#include "platform/codeidentity/InstallTreeManifest.h"
#include "tests/journeys/JourneyAuditSession.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/ExecArguments.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

// Last: Xlib's macros (None, Status, Bool) would break the headers after it.
#include "tests/support/X11CompositingManager.h"
#include "tests/support/X11Wallpaper.h"
#include "tests/support/X11WindowManager.h"

extern char** environ;

namespace kestrovane::test {

namespace {

namespace fs = std::filesystem;

// The composited desktop's wallpaper: a steel blue none of the journeys' windows shows.
constexpr std::uint32_t wallpaperColour = 0x3a5f7a;

// A session id the kernel reads as "none": the process was never given a login.
constexpr std::string_view noSession = "4294967295";

std::string firstLineOf(const fs::path& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The base (this process's environment when none is given) with the overrides joined or replacing,
// as NAME=value entries.
std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides, const std::vector<std::string>& base)
{
    std::vector<std::string> merged = overrides;
    auto named = [&](const std::string& entry) {
        const auto name = entry.substr(0, entry.find('=') + 1);
        for (const auto& given : overrides) {
            if (given.starts_with(name))
                return true;
        }
        return false;
    };
    for (const auto& entry : base) {
        if (!named(entry))
            merged.push_back(entry);
    }
    return merged;
}

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> own;
    for (char** entry = environ; *entry; ++entry)
        own.emplace_back(*entry);
    return mergedEnvironment(overrides, own);
}

// Starts the program with that environment, its output appended to the log; -1 when it could not.
pid_t spawnWithLog(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, const fs::path& log,
    const fs::path& workingFolder)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (!workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    const auto argv = execArguments(arguments);
    const auto envp = execArguments(environment);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

int exitStatusOf(pid_t pid)
{
    if (pid < 0)
        return -1;
    const auto end = waitForChild(pid);
    return end.killed ? -1 : end.exitCode;
}

std::pair<int, int> middle(const nlohmann::json& shown)
{
    return { shown["x"].get<int>() + shown["width"].get<int>() / 2, shown["y"].get<int>() + shown["height"].get<int>() / 2 };
}

void makePrivateFolder(const fs::path& path)
{
    fs::create_directories(path);
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
}

}

std::vector<JourneyDesktopKind> journeyDesktops(JourneyComposited composited)
{
    std::vector<JourneyDesktopKind> kinds { JourneyDesktopKind::bare, JourneyDesktopKind::windowManager };
    if (composited == JourneyComposited::yes)
        kinds.push_back(JourneyDesktopKind::windowManagerComposited);
    return kinds;
}

std::string journeyDesktopName(JourneyDesktopKind kind)
{
    switch (kind) {
    case JourneyDesktopKind::bare:
        return "bare";
    case JourneyDesktopKind::windowManager:
        return "openbox";
    case JourneyDesktopKind::windowManagerComposited:
        return "openbox-composited";
    case JourneyDesktopKind::wayland:
        return "sway";
    case JourneyDesktopKind::waylandPortal:
        return "sway-wlr";
    }
    return "bare";
}

JourneyDesktop::JourneyDesktop(const std::string& journeyName, JourneyDesktopKind kind, bool agentsConnect)
    : m_output(environmentPath("KV_JOURNEY_OUTPUT_DIR") / journeyName / journeyDesktopName(kind))
{
    std::error_code ignored;
    fs::remove_all(m_output, ignored);
    fs::create_directories(m_output);
    m_root = std::make_unique<TemporaryDirectory>();
    fs::permissions(m_root->path(), fs::perms::owner_all, fs::perm_options::replace);
    m_tree = m_root->path() / "tree";
    // Short: the automation endpoint, a Unix socket, lies a few folders below the home folder.
    m_home = m_root->path() / "h";
    if (!install())
        return;
    std::vector<std::string> desktopEnvironment;
    if (kind == JourneyDesktopKind::wayland || kind == JourneyDesktopKind::waylandPortal) {
        if (!startWaylandDesktop(kind == JourneyDesktopKind::waylandPortal))
            return;
        desktopEnvironment = { "WAYLAND_DISPLAY=" + m_sway->waylandSocket().string(), "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=sway" };
    } else {
        m_display = std::make_unique<PrivateXServer>("1280x800x24");
        if (!m_display->started()) {
            m_failure = "the X server: " + m_display->failure();
            return;
        }
        m_xDisplay = m_display->displayName();
        // An X11 desktop, also for a journey run from a Wayland session.
        desktopEnvironment = { "WAYLAND_DISPLAY=", "XDG_SESSION_TYPE=x11" };
    }
    if (kind == JourneyDesktopKind::windowManager || kind == JourneyDesktopKind::windowManagerComposited) {
        m_windowManager = std::make_unique<X11WindowManager>();
        if (!m_windowManager->ready()) {
            m_failure = "openbox did not start managing the X server's windows (scripts/install-deps installs it)";
            return;
        }
    }
    if (kind == JourneyDesktopKind::windowManagerComposited) {
        // A person's composited desktop has a wallpaper, which the compositing manager draws.
        m_wallpaper = std::make_unique<X11Wallpaper>(wallpaperColour);
        if (!m_wallpaper->published()) {
            m_failure = "the wallpaper could not be published on the X server";
            return;
        }
        m_compositingManager = std::make_unique<X11CompositingManager>();
        if (!m_compositingManager->ready()) {
            m_failure = "xcompmgr did not take the screen's compositing-manager selection (scripts/install-deps installs it)";
            return;
        }
    }
    m_sound = std::make_unique<PrivateSoundServer>();
    if (!m_sound->started()) {
        m_failure = "the sound server: " + m_sound->failure();
        return;
    }
    if (!m_pipeWire) {
        m_bus = std::make_unique<PrivateMessageBus>();
        if (!m_bus->started()) {
            m_failure = "the session bus did not start";
            return;
        }
        m_busAddress = m_bus->address();
    }
    prepareHome();
    const auto run = m_home / ".run";
    m_environment = mergedEnvironment({ "HOME=" + m_home.string(), "XDG_CONFIG_HOME=" + (m_home / ".config").string(),
        "XDG_DATA_HOME=" + (m_home / ".local/share").string(), "XDG_CACHE_HOME=" + (m_home / ".cache").string(),
        "XDG_STATE_HOME=" + (m_home / ".local/state").string(), "XDG_RUNTIME_DIR=" + run.string(),
        "DISPLAY=" + m_xDisplay, "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress, "QT_QPA_PLATFORM=xcb",
        "QT_PLUGIN_PATH=" + environmentPath("KV_JOURNEY_PLUGIN_DIR").string(), "QT_QPA_GENERIC_PLUGINS=kvjourney",
        "KV_JOURNEY_DRIVER_SOCKET=" + (run / "journey-driver").string(), "TMPDIR=" + (m_root->path() / "tmp").string() });
    m_environment = mergedEnvironment(desktopEnvironment, m_environment);
    makePrivateFolder(m_root->path() / "tmp");
    m_applicationEnvironment = m_environment;
    if (agentsConnect) {
        std::string refused;
        const char* withoutLogin = std::getenv("KV_JOURNEY_WITHOUT_LOGIN");
        if (withoutLogin && std::string_view(withoutLogin) == "1")
            supplySession("KV_JOURNEY_WITHOUT_LOGIN=1 asks the journey to run as on a machine without login sessions");
        else if (!ensureLoginSession(refused))
            supplySession(refused);
    }
    m_driver = std::make_unique<JourneyWidgetDriver>(run / "journey-driver");
}

bool JourneyDesktop::startWaylandDesktop(bool realPortal)
{
    m_pipeWire = std::make_unique<PrivatePipeWire>();
    if (!m_pipeWire->started()) {
        m_failure = "the PipeWire session: " + m_pipeWire->failure();
        return false;
    }
    // The real portal's wlroots backend casts this compositor, which renders without a GPU, through the
    // journeys' preload, and sends pictures while a Wayland and an X client animate.
    m_sway = std::make_unique<HeadlessSwayDesktop>(*m_pipeWire, HeadlessSwayDesktop::Options { .width = 1280, .height = 800, .xwayland = true,
        .portal = realPortal, .animatedClients = realPortal, .portalBackendPreload = realPortal ? environmentPath("KV_WLR_PORTAL_PRELOAD") : std::filesystem::path() });
    if (!m_sway->started()) {
        m_failure = "the Wayland desktop (scripts/install-deps installs sway, xwayland and grim): " + m_sway->failure();
        return false;
    }
    m_xDisplay = m_sway->xDisplay();
    // The daemons' bus, where the desktop's portal serves.
    m_busAddress = m_pipeWire->busAddress();
    return true;
}

void JourneyDesktop::supplySession(const std::string& reason)
{
    m_suppliedSessionReason = reason;
    const auto notice = "No login session: " + reason + ". The journey supplies one to the processes it starts, read by the peer check through "
        + "its session reader; every other check of the approval reads the system.";
    std::cerr << notice << "\n";
    std::ofstream(m_output / "session.log") << notice << "\n";
    // Any number the kernel would not answer for "none"; one per journey process.
    const auto session = "=" + std::to_string(static_cast<std::uint32_t>(::getpid()) % 1'000'000 + 1);
    const auto entry = std::string(JourneyAuditSession::variable) + session;
    m_environment = mergedEnvironment({ entry }, m_environment);
    m_applicationEnvironment = mergedEnvironment({ entry, "LD_PRELOAD=" + environmentPath("KV_JOURNEY_SESSION_MODULE").string(),
        // The sanitizer runtime is a library of the application's: it cannot come first once a preload does.
        "ASAN_OPTIONS=" + std::string(std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "") + ":verify_asan_link_order=0" },
        m_environment);
}

JourneyDesktop::~JourneyDesktop()
{
    for (const pid_t program : m_beside) {
        ::kill(program, SIGKILL);
        ::waitpid(program, nullptr, 0);
    }
    if (m_application > 0)
        endApplication(SIGTERM, std::chrono::seconds(20));
}

std::optional<ChildEnd> JourneyDesktop::endApplication(int signalNumber, std::chrono::milliseconds limit)
{
    if (m_application <= 0)
        return std::nullopt;
    ::kill(m_application, signalNumber);
    return waitForApplicationEnd(limit);
}

std::vector<std::string> crashLinesIn(const fs::path& log)
{
    // "Sanitizer:" begins every sanitizer's report and summary (AddressSanitizer, LeakSanitizer,
    // UndefinedBehaviorSanitizer, their DEADLYSIGNAL lines); UBSan's own line names a runtime error.
    static const char* const crashes[] = { "pure virtual method called", "terminate called", "Sanitizer:", "ERROR: AddressSanitizer", "runtime error:",
        "Segmentation fault" };
    std::vector<std::string> found;
    std::ifstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (std::any_of(std::begin(crashes), std::end(crashes), [&](const char* crash) { return line.find(crash) != std::string::npos; }))
            found.push_back(line);
    }
    return found;
}

void expectEndedCleanly(const std::optional<ChildEnd>& end, const fs::path& log, const std::string& waitedFor)
{
    ASSERT_TRUE(end) << "the application still ran " << waitedFor;
    EXPECT_FALSE(end->killed) << "the application died of signal " << end->signal << " (" << strsignal(end->signal) << ")";
    EXPECT_EQ(end->exitCode, 0);
    EXPECT_EQ(crashLinesIn(log), std::vector<std::string> {}) << "see " << log.string();
}

void JourneyDesktop::expectCleanEnd(int signalNumber)
{
    expectEndedCleanly(endApplication(signalNumber, std::chrono::seconds(20)), m_output / "application.log",
        std::string("20 s after ") + (signalNumber ? strsignal(signalNumber) : "it was asked to quit"));
}

std::vector<std::string> JourneyDesktop::applicationCrashLines() const
{
    return crashLinesIn(m_output / "application.log");
}

bool JourneyDesktop::install()
{
    const int status = exitStatusOf(spawnWithLog({ environmentPath("KV_CMAKE_COMMAND").string(), "--install", environmentPath("KV_BINARY_DIR").string(), "--prefix", m_tree.string() },
        mergedEnvironment({}), m_output / "install.log", {}));
    if (status != 0) {
        m_failure = "cmake --install ended with " + std::to_string(status) + " (see " + (m_output / "install.log").string() + ")";
        return false;
    }
    try {
        InstallTreeManifest::verify(m_tree, InstallTreeManifest::builtInPublicKey(), InstallTreeManifest::Unlisted::refusedAnywhere);
    } catch (const InstallTreeError& error) {
        m_failure = std::string("the installed tree does not match its manifest: ") + error.what();
        return false;
    }
    return true;
}

void JourneyDesktop::prepareHome()
{
    // A new user's: the desktop's folders, and nothing the application made.
    makePrivateFolder(m_home);
    for (const auto* folder : { ".config", ".local/share", ".local/state", ".cache", ".run", "Desktop", "Documents" })
        makePrivateFolder(m_home / folder);
}

bool JourneyDesktop::startApplication()
{
    return startApplicationWith({ (m_tree / "bin/kestrovane").string() });
}

bool JourneyDesktop::startApplicationWith(const std::vector<std::string>& command)
{
    m_driver->forgetApplication();
    m_application = spawnWithLog(command, m_applicationEnvironment, m_output / "application.log", m_home);
    return m_application > 0;
}

int JourneyDesktop::launchAgain(const std::string& logName)
{
    std::vector<std::string> environment;
    for (const auto& entry : m_applicationEnvironment) {
        if (!entry.starts_with("QT_QPA_GENERIC_PLUGINS="))
            environment.push_back(entry);
    }
    return exitStatusOf(spawnWithLog({ (m_tree / "bin/kestrovane").string() }, environment, m_output / (logName + ".log"), m_home));
}

bool JourneyDesktop::startBeside(const std::vector<std::string>& arguments, const std::string& logName)
{
    const pid_t program = spawnWithLog(arguments, m_environment, m_output / (logName + ".log"), m_home);
    if (program > 0)
        m_beside.push_back(program);
    return program > 0;
}

bool JourneyDesktop::applicationRuns()
{
    int status = 0;
    if (m_application <= 0 || ::waitpid(m_application, &status, WNOHANG) != 0) {
        m_application = -1;
        return false;
    }
    return true;
}

fs::path JourneyDesktop::screenshot(const std::string& step)
{
    char number[8];
    if (step != m_lastScreenshot)
        ++m_screenshots;
    m_lastScreenshot = step;
    std::snprintf(number, sizeof(number), "%02d", m_screenshots);
    const auto path = m_output / (std::string(number) + "-" + step + ".png");
    // A rootless XWayland shows nothing of its root window: there the compositor's picture is taken.
    if (m_sway)
        run({ "grim", path.string() }, "screenshots");
    else
        run({ "ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-i", m_xDisplay, "-frames:v", "1", path.string() }, "screenshots");
    return path;
}

std::optional<std::pair<int, int>> JourneyDesktop::shellPosition(const std::vector<std::string>& arguments, const std::string& logName)
{
    const auto log = m_output / (logName + ".log");
    fs::remove(log);
    if (run(arguments, logName) != 0)
        return std::nullopt;
    std::ifstream lines(log);
    std::optional<int> x;
    std::optional<int> y;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("X="))
            x = std::stoi(line.substr(2));
        else if (line.starts_with("Y="))
            y = std::stoi(line.substr(2));
    }
    if (!x || !y)
        return std::nullopt;
    return std::pair { *x, *y };
}

std::optional<std::pair<int, int>> JourneyDesktop::windowOrigin(std::int64_t window)
{
    return shellPosition({ "xdotool", "getwindowgeometry", "--shell", std::to_string(window) }, "window-geometry");
}

bool JourneyDesktop::movePointer(int x, int y)
{
    // xdotool's --sync waits for the pointer to leave where it was, 15 s at most: a move to where it
    // already is would wait all that time.
    if (shellPosition({ "xdotool", "getmouselocation", "--shell" }, "pointer") == std::pair { x, y })
        return true;
    return xdotool({ "mousemove", "--sync", std::to_string(x), std::to_string(y) }) == 0;
}

std::optional<nlohmann::json> JourneyDesktop::placed(const std::string& objectName, const std::function<bool(const nlohmann::json&)>& condition)
{
    auto widget = m_driver->waitFor(objectName, condition);
    if (!widget)
        return std::nullopt;
    if (const std::int64_t window = widget->value("windowId", std::int64_t { 0 }); m_sway && window != 0) {
        // The compositor places a window a moment after it maps.
        std::optional<std::pair<int, int>> origin;
        for (int reading = 0; reading < 20; ++reading) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto again = windowOrigin(window);
            if (again && again == origin)
                break;
            origin = again;
        }
        if (origin) {
            (*widget)["x"] = origin->first + widget->value("inWindowX", 0);
            (*widget)["y"] = origin->second + widget->value("inWindowY", 0);
        }
    }
    return widget;
}

std::optional<std::pair<int, int>> JourneyDesktop::middleOf(const std::string& objectName)
{
    const auto widget = placed(objectName, [](const nlohmann::json& shown) { return shown.value("enabled", false); });
    if (!widget)
        return std::nullopt;
    return middle(*widget);
}

bool JourneyDesktop::hover(const std::string& objectName)
{
    auto middle = middleOf(objectName);
    return middle && movePointer(middle->first, middle->second);
}

bool JourneyDesktop::click(const std::string& objectName)
{
    return hover(objectName) && xdotool({ "click", "1" }) == 0;
}

bool JourneyDesktop::clickAt(const nlohmann::json& shown)
{
    const auto [x, y] = middle(shown);
    return movePointer(x, y) && xdotool({ "click", "1" }) == 0;
}

int JourneyDesktop::xdotool(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command { "xdotool" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    return run(command, "xdotool");
}

int JourneyDesktop::run(const std::vector<std::string>& arguments, const std::string& logName)
{
    return exitStatusOf(spawnWithLog(arguments, m_environment.empty() ? mergedEnvironment({}) : m_environment, m_output / (logName + ".log"), {}));
}

bool JourneyDesktop::ensureLoginSession(std::string& reason)
{
    if (firstLineOf("/proc/self/sessionid") != noSession)
        return true;
    {
        std::ofstream loginUser("/proc/self/loginuid");
        loginUser << ::getuid();
    }
    if (firstLineOf("/proc/self/sessionid") != noSession)
        return true;
    reason = "this machine gives no login session to a process that writes its login user (no audit support, or no right to set it)";
    return false;
}

}
