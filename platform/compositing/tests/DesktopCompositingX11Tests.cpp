#include "platform/compositing/DesktopCompositing.h"

#include "tests/support/PrivateXServer.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ScopedEnvironment.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>
#include <string>

// After gtest: Xlib's macros would break its headers.
#include "tests/support/X11TestClient.h"

namespace kestrovane::desktopCompositingX11Tests {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

struct DesktopCompositingX11Test : ::testing::Test {
    test::PrivateXServer server;
    std::unique_ptr<xcb_connection_t, Disconnect> connection;

    void SetUp() override
    {
        if (!server.started())
            GTEST_SKIP() << server.failure();
        connection.reset(xcb_connect(server.displayName().c_str(), nullptr));
        ASSERT_FALSE(xcb_connection_has_error(connection.get()));
    }
};

// Another client stands in for a compositing manager: it owns the selection of one screen while its
// window lives, and the answer follows the owner as it comes and goes.
TEST_F(DesktopCompositingX11Test, FollowsTheOwnerOfTheScreensCompositingManagerSelection)
{
    test::X11TestClient manager;
    ASSERT_NE(manager.display(), nullptr);
    EXPECT_FALSE(DesktopCompositing::x11HasCompositingManager(connection.get(), 0));

    const Window owner = manager.window(false);
    XSetSelectionOwner(manager.display(), manager.atom("_NET_WM_CM_S0"), owner, CurrentTime);
    XSync(manager.display(), False);
    EXPECT_TRUE(DesktopCompositing::x11HasCompositingManager(connection.get(), 0));
    // Only screen 0's selection is owned.
    EXPECT_FALSE(DesktopCompositing::x11HasCompositingManager(connection.get(), 1));

    manager.destroy(owner);
    EXPECT_FALSE(DesktopCompositing::x11HasCompositingManager(connection.get(), 0));
}

// The application's own desktop, through the toolkit's connection: the answer, and a notice of each
// change of the selection's owner, as a compositing manager starts and stops.
TEST_F(DesktopCompositingX11Test, TheApplicationIsToldAsACompositingManagerComesAndGoes)
{
    test::ScopedEnvironment environment;
    environment.set("QT_QPA_PLATFORM", "xcb");
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
    int argc = 1;
    char name[] = "kv_platform_compositing_tests";
    char* argv[] = { name, nullptr };
    QGuiApplication application(argc, argv);
    EXPECT_FALSE(DesktopCompositing::applicationIsComposited());
    const Signal<>* changes = DesktopCompositing::applicationChanges();
    ASSERT_NE(changes, nullptr);
    EXPECT_EQ(DesktopCompositing::applicationChanges(), changes);
    int told = 0;
    const auto connection = changes->connect([&] { ++told; });

    test::X11TestClient manager;
    const Window owner = manager.window(false);
    XSetSelectionOwner(manager.display(), manager.atom("_NET_WM_CM_S0"), owner, CurrentTime);
    XSync(manager.display(), False);
    ASSERT_TRUE(test::processEventsUntil([&] { return told >= 1; }));
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(DesktopCompositing::applicationIsComposited());

    manager.destroy(owner);
    ASSERT_TRUE(test::processEventsUntil([&] { return told >= 2; }));
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(DesktopCompositing::applicationIsComposited());
}

TEST_F(DesktopCompositingX11Test, AConnectionThatCannotAskSaysNotComposited)
{
    EXPECT_FALSE(DesktopCompositing::x11HasCompositingManager(nullptr, 0));
    EXPECT_FALSE(DesktopCompositing::x11HasCompositingManager(connection.get(), -1));
}

}
}
