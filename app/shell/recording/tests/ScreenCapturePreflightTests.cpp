#include "app/shell/recording/ScreenCapturePreflight.h"

#include "app/capture/permissions/ScreenCastPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <optional>
#include <string>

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

// On a Wayland desktop the portal's answer of an earlier launch stands: a later launch needs no new
// question before the toolbar may record.
TEST(ScreenCapturePreflight, AWaylandSessionAllowsCaptureOnceThePortalsGrantIsKept)
{
    test::PrivateXServer server;
    if (!server.started())
        GTEST_SKIP() << server.failure();
    struct Case {
        const char* name;
        std::optional<std::string> answer;
        std::optional<std::string> restoreToken;
        bool allowed;
    };
    const Case cases[] = {
        { "never asked", std::nullopt, std::nullopt, false },
        { "granted", "granted", std::nullopt, true },
        { "refused", "denied", std::nullopt, false },
        { "a kept restore token", std::nullopt, "token-1", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::TemporaryDirectory configuration;
        test::ScopedEnvironment wayland;
        wayland.set("XDG_SESSION_TYPE", "wayland").set("XDG_CONFIG_HOME", configuration.path().string()).unset("KESTROVANE_CAPTURE_BACKEND");
        const auto defaults = UserDefaults::standard();
        if (testCase.answer)
            defaults->set(ScreenCastPreferences::permissionKey, *testCase.answer);
        if (testCase.restoreToken)
            defaults->set(ScreenCastPreferences::monitorRestoreTokenKey, *testCase.restoreToken);
        EXPECT_EQ(screenCaptureAllowedWithoutPrompt(), testCase.allowed);
    }
}

}
