#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/capture/selection/WindowUnderCursor.h"
#include "app/shell/windows/QtWindowSystem.h"
#include "app/state/placement/HomeToolbarDisplayResolver.h"
#include "platform/capture/CaptureContentFilter.h"
#include "platform/capture/CaptureSurfaceExclusions.h"
#include "platform/capture/X11StillCapture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/Patience.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpawnedProgram.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11TestClient.h"
#include "tests/support/X11WindowManager.h"

#include <X11/Xatom.h>

namespace kestrovane::qtWindowSystemWindowListTests {
namespace {

constexpr QRgb red = 0xFFCC2211;

class QtWindowSystemWindowListTest : public ::testing::Test {
protected:
    test::PrivateXServer server;
    test::ScopedEnvironment environment;
    int argc = 1;
    char name[16] = "window-list";
    char* argv[1] = { name };
    std::optional<QApplication> application;
    std::optional<test::X11TestClient> client;

    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.failure();
        environment.set("QT_QPA_PLATFORM", "xcb");
        // No session bus: a window shown here brings no accessibility bridge along.
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
        application.emplace(argc, argv);
        client.emplace();
    }

    // Whether the condition came true within the patience.
    static bool eventually(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::patience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The listed entry of the process's first window, once the server shows it.
    static std::optional<nlohmann::json> listedWindow(const WindowSystem& system, pid_t pid)
    {
        std::optional<nlohmann::json> listed;
        eventually([&] {
            for (const auto& entry : system.onScreenWindowList()) {
                if (entry.value("pid", -1) == pid)
                    listed = entry;
            }
            return listed.has_value();
        });
        return listed;
    }

    // What a window manager does when a window gets the focus.
    void activate(Window window)
    {
        const unsigned long value = window;
        XChangeProperty(client->display(), client->root(), XInternAtom(client->display(), "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
            PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
        XSync(client->display(), False);
    }

    // The windows a property of the root names; none while the root has no such property.
    std::optional<std::vector<unsigned long>> rootWindows(const char* name)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::optional<std::vector<unsigned long>> windows;
        if (XGetWindowProperty(client->display(), client->root(), XInternAtom(client->display(), name, False), 0, 1024, False, XA_WINDOW, &type,
                &format, &count, &after, &data)
                == Success
            && type == XA_WINDOW && format == 32)
            windows.emplace(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        if (data)
            XFree(data);
        return windows;
    }

    QRgb pixelOfTheScreen(int x, int y)
    {
        CaptureContentFilter filter;
        filter.style = CaptureContentFilter::Style::display;
        filter.contentRect = { 0, 0, 1280, 800 };
        StillConfiguration configuration;
        configuration.width = 1280;
        configuration.height = 800;
        return X11StillCapture({}).capture(filter, configuration).pixel(x, y);
    }
};

}

TEST_F(QtWindowSystemWindowListTest, AnotherApplicationsWindowIsListedNamesTheFrontmostApplicationsScreenAndIsLeftOutWhenExcluded)
{
    QtWindowSystem system;
    // Our own window, red, under the other application's.
    const Window ours = XCreateSimpleWindow(client->display(), client->root(), 250, 50, 400, 300, 0, 0, 0xCC2211);
    XMapWindow(client->display(), ours);
    XSync(client->display(), False);
    test::SpawnedProgram logo({ "xlogo", "-bw", "0", "-geometry", "200x150+300+100" });
    ASSERT_GT(logo.pid(), 0);
    const auto listed = listedWindow(system, logo.pid());
    ASSERT_TRUE(listed) << "xlogo's window was never listed";
    EXPECT_EQ(HomeToolbarDisplayResolver::windowFrame(*listed), (Rect { 300, 100, 200, 150 }));
    EXPECT_EQ(listed->value("layer", -1), 0);
    const auto logoWindow = listed->at("number").get<std::uint32_t>();
    // Front to back: the logo is listed before our window, which it covers.
    std::vector<std::uint32_t> order;
    for (const auto& entry : system.onScreenWindowList())
        order.push_back(entry.value("number", 0u));
    const auto logoAt = std::ranges::find(order, logoWindow);
    const auto oursAt = std::ranges::find(order, static_cast<std::uint32_t>(ours));
    ASSERT_NE(oursAt, order.end());
    EXPECT_LT(logoAt, oursAt);

    // No window manager names an active window yet.
    EXPECT_EQ(system.frontmostApplicationPid(), std::nullopt);
    EXPECT_EQ(HomeToolbarDisplayResolver::activeApplicationWindowScreen(system), std::nullopt);
    activate(logoWindow);
    EXPECT_EQ(system.frontmostApplicationPid(), logo.pid());
    ASSERT_TRUE(system.mainScreen());
    EXPECT_EQ(HomeToolbarDisplayResolver::activeApplicationWindowScreen(system), system.mainScreen());
    // The toolbar never follows the application itself.
    activate(ours);
    EXPECT_EQ(system.frontmostApplicationPid(), static_cast<std::int32_t>(::getpid()));
    EXPECT_EQ(HomeToolbarDisplayResolver::activeApplicationWindowScreen(system), std::nullopt);

    // While a suppression holds the window, a capture of the display shows what lies under it.
    ManualClock clock;
    MainExecutor mainExecutor { clock };
    auto coordinator = CaptureSurfaceSuppressionCoordinator::make(mainExecutor,
        [](const std::vector<CaptureSurfaceSuppressionCoordinator::WindowID>& windows) {
            CaptureSurfaceExclusions::shared().publish({ windows.begin(), windows.end() });
        });
    coordinator->registerWindow(logoWindow);
    EXPECT_NE(pixelOfTheScreen(400, 175), red);
    auto token = coordinator->begin(false);
    EXPECT_EQ(pixelOfTheScreen(400, 175), red);
    token.end();
    EXPECT_NE(pixelOfTheScreen(400, 175), red);
}

TEST_F(QtWindowSystemWindowListTest, UnderAWindowManagerTheFrameIncludesItsDecorationAndTheFocusedApplicationIsFrontmost)
{
    QtWindowSystem system;
    test::X11WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready()) << "openbox never started";
    // The window manager publishes its client list once it manages the screen.
    ASSERT_TRUE(rootWindows("_NET_CLIENT_LIST_STACKING"));
    test::SpawnedProgram logo({ "xlogo", "-bw", "0", "-geometry", "200x150+300+100" });
    ASSERT_GT(logo.pid(), 0);
    const auto listed = listedWindow(system, logo.pid());
    ASSERT_TRUE(listed) << "xlogo's window was never listed";
    const auto logoWindow = listed->at("number").get<unsigned long>();
    EXPECT_EQ(rootWindows("_NET_CLIENT_LIST_STACKING"), std::vector<unsigned long> { logoWindow });
    // The client's frame with what the window manager draws around it.
    const auto frame = HomeToolbarDisplayResolver::windowFrame(*listed);
    ASSERT_TRUE(frame);
    EXPECT_GT(frame->width, 200);
    EXPECT_GT(frame->height, 150);
    // The window manager gives the new window the focus and names it active.
    ASSERT_TRUE(eventually([&] { return rootWindows("_NET_ACTIVE_WINDOW") == std::vector<unsigned long> { logoWindow }; }));
    EXPECT_EQ(system.frontmostApplicationPid(), logo.pid());
    EXPECT_EQ(HomeToolbarDisplayResolver::screen(HomeToolbarDisplayIntent::activeApplication(), nullptr, system), system.mainScreen());
}

// A window manager that ends leaves its lists on the root, naming the windows as they were then. A
// window that another program maps afterwards is found by the X server's own stacking: it is listed,
// the picker finds it under the pointer, and a capture of it holds its pixels.
TEST_F(QtWindowSystemWindowListTest, AfterTheWindowManagerHasEndedAWindowMappedSinceIsListedPickedAndCaptured)
{
    QtWindowSystem system;
    {
        test::X11WindowManager windowManager;
        ASSERT_TRUE(windowManager.ready()) << "openbox never started";
    }
    test::SpawnedProgram logo({ "xlogo", "-bw", "0", "-fg", "black", "-bg", "white", "-geometry", "200x150+300+100" });
    ASSERT_GT(logo.pid(), 0);
    const auto listed = listedWindow(system, logo.pid());
    ASSERT_TRUE(listed) << "xlogo's window was never listed";
    EXPECT_EQ(HomeToolbarDisplayResolver::windowFrame(*listed), (Rect { 300, 100, 200, 150 }));
    EXPECT_EQ(listed->value("owner", std::string()), "XLogo");

    const auto picked = WindowUnderCursor::find(Point { 310, 110 }, system.onScreenWindowList(), ::getpid());
    ASSERT_TRUE(picked) << "no window under the pointer";
    EXPECT_EQ(picked->windowID, listed->at("number").get<std::uint32_t>());
    EXPECT_EQ(picked->processIdentifier, logo.pid());

    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::window;
    filter.windowID = picked->windowID;
    filter.contentRect = picked->cgFrame;
    StillConfiguration configuration;
    configuration.width = 200;
    configuration.height = 150;
    const QImage captured = X11StillCapture({}).capture(filter, configuration);
    ASSERT_EQ(captured.size(), QSize(200, 150));
    // The logo's white ground in its corner.
    EXPECT_EQ(captured.pixel(4, 4), 0xFFFFFFFF);
}

TEST(QtWindowSystemCovering, AWindowIsCoveredByAnOverlappingWindowOfAnotherProcessAboveIt)
{
    const auto entry = [](std::uint32_t number, std::optional<std::int32_t> pid, Rect bounds, std::optional<double> alpha = std::nullopt) {
        nlohmann::json json { { "number", number }, { "bounds", { { "X", bounds.x }, { "Y", bounds.y }, { "Width", bounds.width }, { "Height", bounds.height } } } };
        if (pid)
            json["pid"] = *pid;
        if (alpha)
            json["alpha"] = *alpha;
        return json;
    };
    constexpr std::int32_t ours = 100;
    const nlohmann::json bar = entry(7, ours, { 100, 100, 312, 60 });
    struct Row {
        const char* name;
        std::vector<nlohmann::json> list;
        bool covered;
    };
    const Row rows[] = {
        { "alone", { bar }, false },
        { "another's window above, overlapping", { entry(9, 200, { 300, 120, 400, 400 }), bar }, true },
        { "another's window below", { bar, entry(9, 200, { 100, 100, 400, 400 }) }, false },
        { "our own window above", { entry(9, ours, { 100, 100, 400, 400 }), bar }, false },
        { "above but only touching an edge", { entry(9, 200, { 412, 100, 50, 60 }), bar }, false },
        { "above and apart", { entry(9, 200, { 600, 600, 50, 50 }), bar }, false },
        { "a window that names no process", { entry(9, std::nullopt, { 100, 100, 20, 20 }), bar }, true },
        { "a fully transparent window", { entry(9, 200, { 100, 100, 400, 400 }, 0.0), bar }, false },
        { "not listed", { entry(9, 200, { 100, 100, 400, 400 }) }, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QtWindowSystem::isCoveredIn(row.list, 7, ours), row.covered);
    }
}

TEST_F(QtWindowSystemWindowListTest, AWindowOfAnotherProgramMappedOverOursCoversItAndTellsOfTheRestacking)
{
    QtWindowSystem system;
    // The window manager tells of the stacking.
    test::X11WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready()) << "openbox never started";
    int restacks = 0;
    const auto restacked = system.stackingDidChange().connect([&] { ++restacks; });
    QWidget bar(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    bar.setObjectName("KestrovaneRecordingOverlayWindow");
    bar.setGeometry(300, 100, 312, 60);
    bar.show();
    const auto window = system.window(bar);
    ASSERT_TRUE(eventually([&] {
        QCoreApplication::processEvents();
        return listedWindow(system, ::getpid()).has_value();
    }));
    EXPECT_FALSE(system.isWindowCovered(*window));
    restacks = 0;
    test::SpawnedProgram logo({ "xlogo", "-bw", "0", "-geometry", "200x150+350+80" });
    ASSERT_GT(logo.pid(), 0);
    EXPECT_TRUE(eventually([&] {
        QCoreApplication::processEvents();
        return system.isWindowCovered(*window) && restacks > 0;
    })) << "restacks seen: " << restacks;
    bar.hide();
    EXPECT_FALSE(system.isWindowCovered(*window)) << "a hidden window is covered by nothing";
}

}
