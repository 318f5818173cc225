#include "app/automation/AppStateAutomation.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// After gtest: Xlib's macros would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/support/X11StackingList.h"

namespace kestrovane::appStateAutomationDiscoveryLiveTests {
namespace {

using Targets = AutomationRecordingTargets;
using Details = AutomationStatusDetails;

// A window another program shows: its place, its WM_CLASS, its title and type, and whether it is mapped.
struct ForeignWindow {
    Rect frame;
    std::string instance;
    std::string className;
    std::optional<std::string> title;
    const char* type = nullptr;
    bool mapped = true;
};

// Another process on the test's X server that shows the windows and keeps them until it is gone, so
// that the listing finds them under a process that is not this one.
class ForeignClient {
public:
    explicit ForeignClient(const std::vector<ForeignWindow>& windows)
    {
        int report[2], hold[2];
        if (pipe(report) != 0 || pipe(hold) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(report[0]);
            close(hold[1]);
            show(windows, report[1]);
            char byte;
            while (read(hold[0], &byte, 1) > 0) { }
            _exit(0);
        }
        close(report[1]);
        close(hold[0]);
        m_hold = hold[1];
        for (std::size_t index = 0; index < windows.size(); ++index) {
            std::uint32_t id = 0;
            if (read(report[0], &id, sizeof id) != sizeof id)
                break;
            ids.push_back(static_cast<Window>(id));
        }
        close(report[0]);
    }
    ~ForeignClient()
    {
        if (m_hold >= 0)
            close(m_hold);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    ForeignClient(const ForeignClient&) = delete;
    ForeignClient& operator=(const ForeignClient&) = delete;

    std::vector<Window> ids;

private:
    static void show(const std::vector<ForeignWindow>& windows, int report)
    {
        ::Display* display = XOpenDisplay(nullptr);
        if (!display)
            _exit(1);
        for (const auto& spec : windows) {
            const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), static_cast<int>(spec.frame.x), static_cast<int>(spec.frame.y),
                static_cast<unsigned>(spec.frame.width), static_cast<unsigned>(spec.frame.height), 0, 0, 0);
            XClassHint hint { const_cast<char*>(spec.instance.c_str()), const_cast<char*>(spec.className.c_str()) };
            XSetClassHint(display, window, &hint);
            if (spec.title)
                XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(spec.title->data()), static_cast<int>(spec.title->size()));
            if (spec.type) {
                long type = static_cast<long>(XInternAtom(display, spec.type, False));
                XChangeProperty(display, window, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
            }
            if (spec.mapped)
                XMapWindow(display, window);
            XSync(display, False);
            const auto id = static_cast<std::uint32_t>(window);
            if (write(report, &id, sizeof id) != sizeof id)
                _exit(1);
        }
        close(report);
    }

    pid_t m_pid = -1;
    int m_hold = -1;
};

// Publishes the stacking list, bottom first, as a window manager keeps it on the root.
void setStacking(const std::vector<Window>& bottomFirst)
{
    test::publishStackingList({ bottomFirst.begin(), bottomFirst.end() });
}

// The automation state over the application's recorder binding, on the recorder fixture's executor.
struct LiveDiscovery {
    test::ScreenRecorderFixture recorderFixture;
    test::AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state;

    LiveDiscovery()
    {
        auto environment = surroundings.environment();
        auto binding = std::make_shared<ScreenRecorderControlBinding>(recorderFixture.makeRecorder());
        environment.makeScreenRecorder = [binding] { return binding; };
        state = AppStateAutomation::make(std::move(environment));
    }

    template<typename Value, typename Call>
    AutomationHandlerResult<Value> await(Call call)
    {
        std::optional<AutomationHandlerResult<Value>> result;
        call([&result](AutomationHandlerResult<Value> answer) { result.emplace(std::move(answer)); });
        recorderFixture.mainExecutor.runUntil([&] { return result.has_value(); }, 20);
        if (!result)
            return AutomationHandlerResult<Value>::failure(std::make_exception_ptr(std::runtime_error("no answer")));
        return std::move(*result);
    }

    std::vector<Targets::DisplayTarget> displays()
    {
        return await<std::vector<Targets::DisplayTarget>>([this](auto done) { state->automationDisplayTargets(std::move(done)); }).take();
    }
    Targets::WindowListing windows(AutomationTargetFilter filter)
    {
        return await<Targets::WindowListing>([this, filter](auto done) { state->automationWindowTargets(filter, std::move(done)); }).take();
    }
};

struct LiveDiscoveryOnXvfb : ::testing::Test {
    test::PrivateXServer server;

    void SetUp() override
    {
        if (!server.started()) {
            if (test::runningInCI())
                FAIL() << server.failure();
            GTEST_SKIP() << server.failure();
        }
    }
};

}

TEST_F(LiveDiscoveryOnXvfb, TheDisplayIsListedWithItsFrameAndAreasFlipAgainstIt)
{
    LiveDiscovery discovery;
    const auto displays = discovery.displays();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0].name, "Main Screen");
    EXPECT_TRUE(displays[0].isMain);
    EXPECT_NE(displays[0].id, 0u);
    EXPECT_EQ(displays[0].frame, (Targets::Frame { 0, 0, 1280, 800 }));
    EXPECT_EQ(discovery.state->automationCocoaRect({ 10, 20, 30, 40 }), (AutomationRectInfo { 10, 740, 30, 40 }));
}

TEST_F(LiveDiscoveryOnXvfb, WindowsOfOtherProgramsAreListedByLayerAndVisibilityAndOursLeftOut)
{
    ForeignClient notes({
        { { 100, 50, 400, 300 }, "notes", "Notes", "  Draft Notes ", nullptr, true },
        { { 0, 0, 1280, 30 }, "panel", "Panel", "Panel", "_NET_WM_WINDOW_TYPE_DOCK", true },
        { { 600, 400, 200, 200 }, "notes", "Notes", std::nullopt, nullptr, false },
    });
    ForeignClient ours({ { { 300, 300, 300, 300 }, std::string(KestrovaneWindowID::applicationID), "Kestrovane", "Kestrovane", nullptr, true } });
    ASSERT_EQ(notes.ids.size(), 3u);
    ASSERT_EQ(ours.ids.size(), 1u);
    setStacking({ notes.ids[2], ours.ids[0], notes.ids[1], notes.ids[0] });

    LiveDiscovery discovery;
    const auto mainID = discovery.displays().at(0).id;
    const auto all = discovery.windows({ .onScreenOnly = false, .minimumSize = 0 });
    EXPECT_EQ(all.windows, (std::vector<Targets::WindowTarget> { { static_cast<std::uint32_t>(notes.ids[0]), "Notes", "Draft Notes", { 100, 50, 400, 300 }, mainID, true },
                               { static_cast<std::uint32_t>(notes.ids[2]), "Notes", std::nullopt, { 600, 400, 200, 200 }, mainID, false } }));
    EXPECT_EQ(all.omitted, 0);

    const auto onScreen = discovery.windows({ .onScreenOnly = true, .app = "NOTES", .minimumSize = 80 });
    ASSERT_EQ(onScreen.windows.size(), 1u);
    EXPECT_EQ(onScreen.windows[0].windowID, static_cast<std::uint32_t>(notes.ids[0]));
    EXPECT_EQ(onScreen.omittedBy, (Targets::OmissionBreakdown { .onScreenOnly = 1 }));
}

TEST_F(LiveDiscoveryOnXvfb, AScreenTheRecorderNeverCheckedIsGrantedWithTheTrackersSources)
{
    LiveDiscovery discovery;
    const auto details = discovery.state->automationStatusDetails();
    // The status command's reading, its questions asked before the status is read, answers the same.
    EXPECT_EQ(discovery.state->automationStatusWithDetails().details, details);
    EXPECT_EQ(details.permissions.screenRecording, Details::PermissionState::granted);
    EXPECT_TRUE(details.permissions.accessibility);
    const auto encoded = details.encoded();
    for (const auto* key : { "screenRecording", "accessibility", "microphone" })
        EXPECT_TRUE(encoded["permissions"].contains(key)) << key;
}

TEST(LiveDiscoveryWithoutServers, NoDisplayIsNoRefusalAndNoSoundServerIsUnknown)
{
    test::ScopedEnvironment environment;
    environment.set("DISPLAY", ":65000");
    environment.set("PULSE_SERVER", "unix:/nonexistent/kestrovane-sound");
    LiveDiscovery discovery;
    const auto details = discovery.state->automationStatusDetails();
    EXPECT_EQ(discovery.state->automationStatusWithDetails().details, details);
    EXPECT_EQ(details.permissions,
        (Details::Permissions { Details::PermissionState::unknown, false, Details::MicrophonePermissionState::unknown }));
    try {
        discovery.displays();
        ADD_FAILURE() << "listed";
    } catch (const AutomationCommandError& error) {
        EXPECT_EQ(error.reasonCode(), AutomationCommandError::recorder("").reasonCode());
        EXPECT_EQ(error.message(), "No X display could be reached.");
    }
}

TEST(LiveDiscoveryWithASoundServer, AReachableSourceGrantsTheMicrophone)
{
    test::PrivateSoundServer sound;
    if (!sound.started()) {
        if (test::runningInCI())
            FAIL() << sound.failure();
        GTEST_SKIP() << sound.failure();
    }
    LiveDiscovery discovery;
    EXPECT_EQ(discovery.state->automationStatusDetails().permissions.microphone, Details::MicrophonePermissionState::granted);
    EXPECT_EQ(discovery.state->automationStatusWithDetails().details.permissions.microphone, Details::MicrophonePermissionState::granted);
}

}
