#include "app/shell/QtWindowSystem.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/home/FloatingBarChromeController.h"
#include "app/ui/home/FloatingBarShadowWindow.h"
#include "app/ui/home/RecordingOverlayWindowController.h"
#include "platform/capture/WindowListEntry.h"
#include "tests/support/Patience.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SpawnedProgram.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11WindowManager.h"


namespace kestrovane::recordingOverlayWindowX11Tests {
namespace {

struct RecordingOverlayOnX11 : ::testing::Test, test::AppStateFixture {
    test::PrivateXServer server;
    test::ScopedEnvironment environment;
    int argc = 1;
    char name[16] = "overlay-x11";
    char* argv[1] = { name };
    std::optional<QApplication> application;

    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.failure();
        environment.set("QT_QPA_PLATFORM", "xcb");
        // No session bus: the toolkit's accessibility bridge stays away, as on the other X tests.
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
        application.emplace(argc, argv);
    }

    // Whether the condition came true within the patience, the event loop turning meanwhile.
    static bool eventually(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::patience;
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // The processes of the listed windows, front to back, and whether one of ours is 312 × 60.
    static std::vector<std::int32_t> listedOwners(const WindowSystem& system, bool& barListed)
    {
        std::vector<std::int32_t> owners;
        barListed = false;
        for (const auto& json : system.onScreenWindowList()) {
            const auto entry = WindowListEntry::read(json);
            owners.push_back(entry.ownerProcessID.value_or(-1));
            barListed |= entry.ownerProcessID == ::getpid() && entry.bounds && entry.bounds->width == 312 && entry.bounds->height == 60;
        }
        return owners;
    }
};

}

TEST_F(RecordingOverlayOnX11, TheBarMapsWithoutAShadowWindowAndStaysAboveAWindowOpenedAfterIt)
{
    test::X11WindowManager windowManager;
    ASSERT_TRUE(windowManager.ready()) << "openbox never started";
    QtWindowSystem system;
    auto controller = RecordingOverlayWindowController::make(state, { .appWindow = [&](QWidget& widget) { return system.window(widget); } });
    controller->show({ 0, { 200, 300 } }, "test");
    bool barListed = false;
    ASSERT_TRUE(eventually([&] {
        listedOwners(system, barListed);
        return barListed;
    })) << "the bar was never mapped";
    EXPECT_EQ(controller->window().objectName(), "KestrovaneRecordingOverlayWindow");
    // No compositing manager draws translucent windows here: the shadow window stays unmapped.
    ASSERT_NE(controller->chrome().shadowWindow(), nullptr);
    EXPECT_FALSE(controller->chrome().shadowWindow()->isVisible());

    // A program's window opened later over the same place stays below the bar.
    test::SpawnedProgram logo({ "xlogo", "-bw", "0", "-geometry", "400x300+150+" + std::to_string(int(QGuiApplication::primaryScreen()->geometry().height()) - 420) });
    ASSERT_GT(logo.pid(), 0);
    std::vector<std::int32_t> owners;
    ASSERT_TRUE(eventually([&] {
        owners = listedOwners(system, barListed);
        return std::find(owners.begin(), owners.end(), logo.pid()) != owners.end();
    })) << "xlogo's window was never listed";
    const auto ours = std::find(owners.begin(), owners.end(), std::int32_t(::getpid()));
    const auto theirs = std::find(owners.begin(), owners.end(), logo.pid());
    EXPECT_LT(ours, theirs) << "front to back, the bar comes first";
    EXPECT_FALSE(system.isWindowCovered(*system.window(controller->window())));
    controller->hide();
}

}
