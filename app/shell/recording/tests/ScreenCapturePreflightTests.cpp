#include "app/shell/recording/ScreenCapturePreflight.h"

#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace screenCapturePreflightTests {

using namespace kestrovane;

TEST(ScreenCapturePreflight, AnXDisplayWithItsExtensionsAllowsCaptureAndAWaylandSessionOrNoDisplayDoesNot)
{
    test::PrivateXServer server;
    if (!server.started())
        GTEST_SKIP() << server.failure();
    {
        test::ScopedEnvironment x11;
        x11.set("XDG_SESSION_TYPE", "x11");
        EXPECT_TRUE(screenCaptureAllowedWithoutPrompt());
    }
    {
        test::ScopedEnvironment wayland;
        wayland.set("XDG_SESSION_TYPE", "wayland");
        EXPECT_FALSE(screenCaptureAllowedWithoutPrompt());
    }
    {
        // XWayland offers both extensions and shows none of the desktop.
        test::ScopedEnvironment xwayland;
        xwayland.unset("XDG_SESSION_TYPE").set("WAYLAND_DISPLAY", "wayland-1");
        EXPECT_FALSE(screenCaptureAllowedWithoutPrompt());
    }
    {
        test::ScopedEnvironment noDisplay;
        noDisplay.unset("DISPLAY").unset("XDG_SESSION_TYPE");
        EXPECT_FALSE(screenCaptureAllowedWithoutPrompt());
    }
}

}
