#include "app/shell/desktop/HotkeyEventWatch.h"

#include "app/shell/desktop/MainExecutorQtBinding.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/hotkey/X11GlobalHotKeyBackend.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/QtEventWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

// After gtest: Xlib's macros would break its headers.
#include "tests/support/X11KeyboardClient.h"
#include <X11/keysym.h>

namespace hotkeyEventWatchTests {

using namespace kestrovane;

namespace {

using Action = HotkeyManager::Action;
using Binding = HotkeyManager::Binding;

struct HotkeyEventWatchTest : ::testing::Test {
    test::PrivateXServer server;
    int argc = 1;
    char name[16] = "hotkey-tests";
    char* argv[1] = { name };
    QCoreApplication application { argc, argv };
    MainExecutor executor { Clock::system() };
    MainExecutorQtBinding binding { executor };
    std::vector<std::string> reports;

    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.failure();
    }

    HotkeyRegistering::Callbacks callbacks()
    {
        HotkeyRegistering::Callbacks callbacks;
        const auto note = [this](std::string line) {
            return [this, line] { reports.push_back(executor.isCurrent() ? line : line + " (off the main thread)"); };
        };
        callbacks.onAreaScreenshot = note("area");
        callbacks.onShowToolbar = note("toolbar");
        callbacks.onToggleRecordingPause = note("pause");
        callbacks.onStopRecording = note("stop");
        callbacks.onRegistrationFailure = [this](Action action, Binding, int status) {
            reports.push_back("failed " + std::to_string(static_cast<int>(action)) + " " + std::to_string(status));
        };
        return callbacks;
    }
};

}

TEST_F(HotkeyEventWatchTest, ThePressesOfTheDesktopsShortcutsReachTheirCallbacksOnTheMainThread)
{
    test::X11KeyboardClient typist;
    ASSERT_TRUE(typist.display());
    auto hotkeys = HotkeyEventWatch::desktopHotkeys(executor);
    hotkeys->setCallbacks(callbacks());
    hotkeys->registerHotkey(Action::areaScreenshot, { 21, 4608 });
    hotkeys->registerHotkey(Action::stopRecording, { 19, 0x1000 | 0x100 });
    // fn has no X modifier.
    hotkeys->registerHotkey(Action::showToolbar, { 23, 0x20000 | 0x1000 });
    EXPECT_EQ(reports, std::vector<std::string> { "failed 2 " + std::to_string(X11GlobalHotKeyBackend::functionModifierStatus) });
    reports.clear();

    typist.type({ XK_Control_L, XK_Shift_L }, XK_4);
    typist.type({ XK_Control_L, XK_Super_L }, XK_2);
    EXPECT_TRUE(test::processEventsUntil([&] { return reports.size() >= 2; }));
    EXPECT_EQ(reports, (std::vector<std::string> { "area", "stop" }));

    // Suspended, the shortcut belongs to whoever takes it.
    hotkeys->suspend();
    EXPECT_TRUE(typist.grab(XK_4, ControlMask | ShiftMask));
    hotkeys->resume({ { Action::areaScreenshot, { 21, 4608 } } });
    EXPECT_EQ(reports, (std::vector<std::string> { "area", "stop", "failed 1 " + std::to_string(X11GlobalHotKeyBackend::heldByAnotherClientStatus) }));
}

}

#include "tests/support/PrivateMessageBus.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ScriptedDesktopPortal.h"

namespace hotkeyEventWatchTests {

// A Wayland desktop: the portal capture backend, and the scripted portal on the session bus.
TEST_F(HotkeyEventWatchTest, OnAWaylandDesktopThePortalBindsTheShortcutsOrTheDesktopSaysItTakesNone)
{
    test::PrivateMessageBus bus;
    if (!bus.started())
        GTEST_SKIP() << "no private message bus";
    test::ScopedEnvironment wayland;
    wayland.set("KESTROVANE_CAPTURE_BACKEND", "portal").set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    test::ScriptedDesktopPortal portal(bus.address(), { .offersGlobalShortcuts = true });
    {
        auto hotkeys = HotkeyEventWatch::desktopHotkeys(executor);
        EXPECT_EQ(hotkeys->unavailableReason(), std::nullopt);
        hotkeys->setCallbacks(callbacks());
        hotkeys->registerHotkey(Action::areaScreenshot, { 21, 4608 });
        hotkeys->registerHotkey(Action::showToolbar, { 23, 4608 });
        ASSERT_TRUE(test::processEventsUntil([&] { return portal.observed().shortcutBindings.size() == 1; }));
        using Bound = test::ScriptedDesktopPortal::BoundShortcut;
        EXPECT_EQ(portal.observed().shortcutBindings.front(),
            (std::vector<Bound> { { "kestrovane-1", "Capture area", "CTRL+SHIFT+4" }, { "kestrovane-2", "Show toolbar", "CTRL+SHIFT+5" } }));
        portal.activateShortcut("kestrovane-2");
        EXPECT_TRUE(test::processEventsUntil([&] { return !reports.empty(); }));
        EXPECT_EQ(reports, (std::vector<std::string> { "toolbar" }));
    }
    portal.setScript({});
    // The tray is named only while the desktop has one; the answer is read each time it is asked for.
    bool tray = true;
    auto hotkeys = HotkeyEventWatch::desktopHotkeys(executor, {}, [&tray] { return tray; });
    EXPECT_EQ(hotkeys->unavailableReason(),
        "This desktop doesn\u2019t let applications take global shortcuts: use the toolbar\u2019s menu or the Kestrovane icon in the tray instead.");
    tray = false;
    EXPECT_EQ(hotkeys->unavailableReason(),
        "This desktop doesn\u2019t let applications take global shortcuts: use the toolbar\u2019s menu instead, or start Kestrovane again to bring the toolbar back.");
    EXPECT_EQ(HotkeyEventWatch::desktopHotkeys(executor)->unavailableReason(), hotkeys->unavailableReason());
}

}
