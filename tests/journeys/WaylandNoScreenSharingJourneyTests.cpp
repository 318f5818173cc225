// A first launch on a Wayland desktop that shares no screen: no desktop portal on the session bus, or a
// portal without ScreenCast. The person is told which, goes on past the permissions step, and the
// toolbar offers its screenshots through the Screenshot portal where it exists (without a portal none),
// with Record unavailable and one line saying why. And one whose portal's dialog refuses the share at first: the row says so,
// and its Allow asks again.

#include "tests/journeys/JourneyDesktop.h"
#include "tests/journeys/JourneyScreenLook.h"
#include "tests/support/ScriptedDesktopPortal.h"
#include "tests/support/TemporaryDirectory.h"

#include <QColor>
#include <QImage>
#include <chrono>
#include <filesystem>
#include <thread>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kestrovane::waylandNoScreenSharingJourneyTests {
namespace {

using test::JourneyDesktop;
using test::JourneyDesktopKind;
using Widget = nlohmann::json;

constexpr const char* noPortal = "No xdg-desktop-portal answers on this desktop\u2019s session bus: install xdg-desktop-portal and your "
                                 "desktop\u2019s portal backend, then reopen Kestrovane to record the screen or take screenshots.";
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

// Fails in CI, and skips elsewhere, where the desktop's programs are missing.
#define KV_REQUIRE_SWAY()                                                                            \
    do {                                                                                             \
        std::string missing;                                                                         \
        if (!hasTheDesktop(missing)) {                                                               \
            if (test::runningInCI())                                                                 \
                FAIL() << missing;                                                                   \
            GTEST_SKIP() << missing;                                                                 \
        }                                                                                            \
    } while (false)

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

// The widget once it has come to rest: a welcome step's lanes rise into place as it shows.
std::optional<Widget> settled(JourneyDesktop& desktop, const std::string& objectName)
{
    auto shown = desktop.driver().waitFor(objectName);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        auto again = desktop.driver().waitFor(objectName);
        if (again && (*again)["y"] == (*shown)["y"] && (*again)["x"] == (*shown)["x"])
            return again;
        shown = again;
    }
    return std::nullopt;
}

// Clicks the welcome step's button once it has come to rest, and waits for what it leads to.
void walkOn(JourneyDesktop& desktop, const std::string& button, const std::string& next)
{
    ASSERT_TRUE(settled(desktop, button)) << "no " << button << " came to rest; shown: " << desktop.driver().shownNames();
    ASSERT_TRUE(desktop.click(button));
    ASSERT_TRUE(desktop.driver().waitFor(next)) << button << " did not lead on to " << next << "; shown: " << desktop.driver().shownNames();
}

}

TEST(WaylandNoScreenSharingJourney, ARefusedShareIsToldOnThePermissionsStepAndAllowAsksTheDesktopAgain)
{
    KV_REQUIRE_SWAY();
    JourneyDesktop desktop("refused-share", JourneyDesktopKind::wayland);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    // The portal's dialog ends without a share (the answer a refusing dialog gives).
    test::ScriptedDesktopPortal portal(desktop.busAddress(), { .offersScreenshot = true, .dialogAnswer = 2 });
    auto& driver = desktop.driver();
    const std::string row = "welcome_permissions_screenRecording";
    ASSERT_TRUE(desktop.startApplication());
    ASSERT_TRUE(driver.waitFor("welcome_root")) << "shown: " << driver.shownNames();
    ASSERT_NO_FATAL_FAILURE(walkOn(desktop, "welcome_intro_continue", "welcome_step_shortcuts"));
    ASSERT_NO_FATAL_FAILURE(walkOn(desktop, "welcome_shortcuts_start", "welcome_step_permissions"));
    {
        SCOPED_TRACE("Allow, and the desktop's dialog refuses");
        ASSERT_TRUE(settled(desktop, row + "_action"));
        ASSERT_TRUE(desktop.click(row + "_action"));
        const auto status = driver.waitFor(row + "_status", [](const Widget& shown) { return shown.value("accessibleName", "") == "Not Allowed"; });
        ASSERT_TRUE(status) << "the row does not read Not Allowed: " << Widget(driver.find(row + "_status")).dump();
        const auto sentence = driver.waitFor(row + "_message");
        ASSERT_TRUE(sentence);
        EXPECT_EQ(sentence->value("text", ""), "The desktop\u2019s screen sharing was refused. Allow it to record the screen.");
        const auto allow = driver.waitFor(row + "_action");
        ASSERT_TRUE(allow) << "no Allow to ask again; shown: " << driver.shownNames();
        EXPECT_EQ(allow->value("text", ""), "Allow");
        EXPECT_FALSE(driver.waitFor("welcome_permissions_continue")->value("enabled", true)) << "Continue is offered with the screen refused";
        // The row, redrawn once it has come to rest, is what the person reads.
        ASSERT_TRUE(settled(desktop, row + "_status"));
        test::expectDrawn(desktop, "welcome-permissions-refused", "welcome_step_permissions");
        EXPECT_EQ(portal.observed().dialogs, 1);
    }
    {
        SCOPED_TRACE("Allow again, and this time the person shares the screen");
        portal.setScript({ .offersScreenshot = true });
        ASSERT_TRUE(desktop.click(row + "_action"));
        const auto status = driver.waitFor(row + "_status", [](const Widget& shown) { return shown.value("accessibleName", "") == "Allowed"; });
        ASSERT_TRUE(status) << "the row does not read Allowed: " << Widget(driver.find(row + "_status")).dump();
        EXPECT_EQ(portal.observed().dialogs, 2);
        const auto allowed = driver.waitFor("welcome_permissions_continue", [](const Widget& shown) { return shown.value("enabled", false); });
        ASSERT_TRUE(allowed) << "Continue stayed disabled";
        test::expectDrawn(desktop, "welcome-permissions-allowed-again", "welcome_step_permissions");
        ASSERT_TRUE(desktop.click("welcome_permissions_continue"));
        ASSERT_TRUE(driver.waitFor("home_mode_record")) << "onboarding did not end on the toolbar; shown: " << driver.shownNames();
    }
    desktop.expectCleanEnd();
}

TEST(WaylandNoScreenSharingJourney, WithoutAPortalOnTheSessionBusThePersonReachesTheToolbarThatSaysWhy)
{
    KV_REQUIRE_SWAY();
    JourneyDesktop desktop("no-portal", JourneyDesktopKind::wayland);
    KV_REQUIRE_JOURNEY_DESKTOP(desktop);
    reachTheToolbarWithoutRecording(desktop, noPortal);
    if (HasFatalFailure())
        return;
    {
        SCOPED_TRACE("without a portal nothing takes a screenshot: Shot › Screen and Area are there, unavailable, and say why");
        for (const char* name : { "home_capture_display", "home_capture_area" }) {
            SCOPED_TRACE(name);
            const auto entry = desktop.driver().waitFor(name);
            ASSERT_TRUE(entry) << "shown: " << desktop.driver().shownNames();
            EXPECT_FALSE(entry->value("enabled", true)) << "a screenshot is offered on a desktop that cannot take one";
            EXPECT_EQ(entry->value("toolTip", ""), noPortal) << entry->dump();
        }
    }
    desktop.expectCleanEnd();
}

TEST(WaylandNoScreenSharingJourney, WithAPortalWithoutScreenCastTheToolbarTakesScreenshotsThroughItsScreenshotPortal)
{
    KV_REQUIRE_SWAY();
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
