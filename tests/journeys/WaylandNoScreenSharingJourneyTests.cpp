// A first launch on a Wayland desktop that shares no screen: no desktop portal on the session bus, or a
// portal without ScreenCast. The person is told which, goes on past the permissions step, and the
// toolbar offers its screenshots (through the Screenshot portal where it exists) with Record unavailable
// and one line saying why.

#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
#include "tests/support/ScriptedDesktopPortal.h"
#include "tests/support/TemporaryDirectory.h"

#include <QColor>
#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kestrovane::waylandNoScreenSharingJourneyTests {
namespace {

using test::JourneyDesktop;
using test::JourneyDesktopKind;
using Widget = nlohmann::json;

constexpr const char* noPortal = "No xdg-desktop-portal answers on this desktop\u2019s session bus: install xdg-desktop-portal and your "
                                 "desktop\u2019s portal backend, then reopen Kestrovane to record the screen.";
// The journey's desktop is sway, a wlroots desktop.
constexpr const char* noScreenCast
    = "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install xdg-desktop-portal-wlr, then reopen Kestrovane to record the screen.";

bool hasTheDesktop(std::string& missing)
{
    for (const char* program : { "/usr/bin/sway", "/usr/bin/Xwayland", "/usr/bin/pipewire" }) {
        if (!std::filesystem::exists(program)) {
            missing = std::string(program) + " is not installed; scripts/install-deps installs it.";
            return false;
        }
    }
    return true;
}

// The first launch to the toolbar, both rows read as unavailable, then what the toolbar says and offers.
void reachTheToolbarWithoutRecording(JourneyDesktop& desktop, const std::string& sentence)
{
    auto& driver = desktop.driver();
    {
        SCOPED_TRACE("the first launch: nothing to grant on this desktop, and Continue lets the person in");
        ASSERT_NO_FATAL_FAILURE(desktop.completeOnboardingAsAPerson(
            { { "welcome_permissions_screenRecording", "Unavailable" }, { "welcome_permissions_accessibility", "Unavailable" } }));
    }
    SCOPED_TRACE("the toolbar says in one line why nothing can be recorded, and Record is there but unavailable");
    const auto line = driver.waitFor("home_recordingUnavailable_reason");
    ASSERT_TRUE(line) << "shown: " << driver.shownNames();
    EXPECT_EQ(line->value("text", ""), sentence);
    const auto record = driver.waitFor("home_mode_record");
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->value("enabled", true)) << "Record is offered on a desktop that cannot record";
    EXPECT_TRUE(driver.waitFor("homeModeSelection_shot")) << "the toolbar is not on its screenshots";
    const auto window = driver.waitFor("home_capture_window");
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->value("enabled", true)) << "a window is offered without a screen sharing portal";
    test::expectDrawn(desktop, "toolbar-recording-unavailable", "home_recordingUnavailableNotice");
}

}

TEST(WaylandNoScreenSharingJourney, WithoutAPortalOnTheSessionBusThePersonReachesTheToolbarThatSaysWhy)
{
    std::string missing;
    if (!hasTheDesktop(missing)) {
        if (test::runningInCI())
            FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    JourneyDesktop desktop("no-portal", JourneyDesktopKind::wayland);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    reachTheToolbarWithoutRecording(desktop, noPortal);
    if (HasFatalFailure())
        return;
    desktop.expectCleanEnd();
}

TEST(WaylandNoScreenSharingJourney, WithAPortalWithoutScreenCastTheToolbarTakesScreenshotsThroughItsScreenshotPortal)
{
    std::string missing;
    if (!hasTheDesktop(missing)) {
        if (test::runningInCI())
            FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    JourneyDesktop desktop("no-screencast", JourneyDesktopKind::wayland);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    test::TemporaryDirectory folder;
    const auto picture = folder.path() / "portal-screenshot.png";
    test::ScriptedDesktopPortal portal(
        desktop.busAddress(), { .offersScreenCast = false, .offersScreenshot = true, .screenshotURI = "file://" + picture.string() });
    reachTheToolbarWithoutRecording(desktop, noScreenCast);
    if (HasFatalFailure())
        return;
    {
        SCOPED_TRACE("Shot › Screen goes through the Screenshot portal into the stack");
        QImage shot(640, 400, QImage::Format_RGB32);
        shot.fill(QColor(0x90, 0x30, 0xA0));
        ASSERT_TRUE(shot.save(QString::fromStdString(picture.string()), "PNG"));
        ASSERT_TRUE(desktop.click("home_capture_display")) << "shown: " << desktop.driver().shownNames();
        EXPECT_TRUE(desktop.driver().waitFor("screenshotPreview_card")) << "shown: " << desktop.driver().shownNames();
        EXPECT_EQ(portal.observed().screenshots, 1);
        EXPECT_EQ(portal.observed().dialogs, 0) << "a screen cast was asked of a portal that has none";
        test::expectDrawn(desktop, "screenshot-through-the-portal", "screenshotPreview_card");
    }
    desktop.expectCleanEnd();
}

}
