#include "platform/capture/WindowListEntry.h"
#include "tests/support/HeadlessSwayDesktop.h"
#include "tests/support/PrivatePipeWire.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace xwaylandWindowListTests {

using namespace kestrovane;

// On a Wayland desktop our X11 connection is XWayland's, whose root window has no contents to read: the
// windows on the screen are listed all the same, as the toolbar's placement and the area selection's
// snapping read them.
TEST(XWaylandWindowList, ListsTheWindowsOnTheScreenOfAServerWhoseRootCannotBeRead)
{
    for (const char* program : { "/usr/bin/sway", "/usr/bin/Xwayland", "/usr/bin/xmessage" }) {
        if (std::filesystem::exists(program))
            continue;
        if (test::runningInCI())
            FAIL() << program << " is not installed; scripts/install-deps installs it.";
        GTEST_SKIP() << program << " is not installed.";
    }
    test::PrivatePipeWire session;
    ASSERT_TRUE(session.started()) << session.failure();
    test::HeadlessSwayDesktop desktop(session, { .xwayland = true, .portal = false });
    ASSERT_TRUE(desktop.started()) << desktop.failure();
    auto window = session.spawn({ "xmessage", "-name", "listed", "On XWayland" }, { "DISPLAY=" + desktop.xDisplay() });
    ASSERT_TRUE(window.started());
    test::ScopedEnvironment environment;
    environment.set("DISPLAY", desktop.xDisplay());
    std::vector<nlohmann::json> listed;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (listed.empty() && std::chrono::steady_clock::now() < until) {
        listed = WindowListEntry::onScreenWindows(1);
        if (listed.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(listed.size(), 1u) << "XWayland's window was never listed";
    const auto entry = WindowListEntry::read(listed[0]);
    EXPECT_EQ(entry.ownerName, "Xmessage");
    EXPECT_EQ(entry.title, "listed");
}

}
