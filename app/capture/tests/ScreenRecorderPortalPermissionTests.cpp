#include "app/capture/tests/support/ScreenRecorderFixture.h"

#include "app/capture/permissions/ScreenCastPreferences.h"
#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/ScreenCastGrant.h"
#include "tests/support/PrivateMessageBusTest.h"
#include "tests/support/PrivateSoundServer.h"
#include "tests/support/ScriptedDesktopPortal.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kestrovane::screenRecorderPortalPermissionTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Status = ScreenCapturePermissionStatus;

namespace {

constexpr const char* noPortalSentence = "No xdg-desktop-portal answers on this desktop\u2019s session bus: install xdg-desktop-portal and your "
                                        "desktop\u2019s portal backend, then reopen Kestrovane to record the screen or take screenshots.";
constexpr const char* noScreenCastOnSway
    = "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install xdg-desktop-portal-wlr, then reopen Kestrovane to record the screen.";

// A recorder on the portal backend whose screen cast questions go to the scripted portal on a private bus,
// with the fixture's preferences keeping the grants. Its X display refuses every read, as XWayland's
// root does.
class ScreenRecorderPortalPermissionTest : public PrivateMessageBusTest {
protected:
    std::shared_ptr<ScreenRecorder> makeRecorder(std::string currentDesktop = "sway")
    {
        auto services = fixture.services();
        services.screenCastAbsence = [address = bus.address()] { return ScreenCastGrant::absence(address); };
        services.currentDesktop = std::move(currentDesktop);
        services.captureBackend = CaptureBackend::portal;
        services.keystrokeTracker = nullptr;
        services.shareableContentRequest = [this](bool, bool) -> X11ShareableContent {
            ++contentRequests;
            failCapture(CaptureStreamError::systemStopped, "The root window has no contents.");
        };
        services.screenCastOffer = [address = bus.address()] { return ScreenCastGrant::offer(address); };
        services.askScreenCast = [address = bus.address(), defaults = fixture.userDefaults] {
            ScreenCastGrant::ask({ .busAddress = address }, ScreenCastPreferences::grantStore(defaults));
        };
        return ScreenRecorder::make(std::move(services));
    }

    void refresh(ScreenRecorder& recorder)
    {
        bool done = false;
        recorder.captureAccess().refreshPermissionStatus([&] { done = true; });
        ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return done; }));
    }

    void request(ScreenRecorder& recorder)
    {
        bool done = false;
        recorder.captureAccess().requestScreenCapture([&] { done = true; });
        ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return done; }));
    }

    ScreenRecorderFixture fixture { ScreenRecorderFixture::realHostTime() };
    std::atomic<int> contentRequests = 0;
};

}

TEST_F(ScreenRecorderPortalPermissionTest, TheStatusFollowsThePortalsDialog)
{
    struct Case {
        const char* name;
        ScriptedDesktopPortal::Script script;
        Status afterRequest;
        int dialogs;
        std::optional<std::string> notice;
    };
    const std::vector<Case> cases {
        { "granted", {}, Status::granted, 1, std::nullopt },
        // The portal answers 1 whether the person pressed Cancel or closed the dialog, and 2 where its
        // dialog refused the share.
        { "cancelled", { .dialogAnswer = 1 }, Status::denied, 1, std::nullopt },
        { "refused", { .dialogAnswer = 2 }, Status::denied, 1, std::nullopt },
        { "no screen cast interface", { .offersScreenCast = false, .offersScreenshot = true }, Status::notDetermined, 0, noScreenCastOnSway },
    };
    ScriptedDesktopPortal portal(bus.address(), {});
    int dialogs = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fixture.userDefaults->remove(ScreenCastPreferences::permissionKey);
        fixture.userDefaults->remove(ScreenCastPreferences::monitorRestoreTokenKey);
        portal.setScript(testCase.script);
        auto recorder = makeRecorder();
        refresh(*recorder);
        EXPECT_EQ(recorder->permissionStatus.get(), Status::notDetermined);
        EXPECT_EQ(recorder->screenCaptureUnavailableNotice.get(), testCase.notice);
        EXPECT_TRUE(recorder->captureAccess().asksTheDesktop());
        request(*recorder);
        EXPECT_EQ(recorder->permissionStatus.get(), testCase.afterRequest);
        EXPECT_EQ(recorder->screenCaptureUnavailableNotice.get(), testCase.notice);
        dialogs += testCase.dialogs;
        EXPECT_EQ(portal.observed().dialogs, dialogs);
        EXPECT_EQ(portal.openSessions(), 0);
        // The portal's answer outlives the recorder; what XWayland's root says counts for nothing.
        auto next = makeRecorder();
        refresh(*next);
        EXPECT_EQ(next->permissionStatus.get(), testCase.afterRequest);
    }
    EXPECT_EQ(contentRequests, 0);
}

TEST_F(ScreenRecorderPortalPermissionTest, NoPortalAndAPortalWithoutScreenCastAreToldApartAndTheBackendIsNamedWhereKnownAndWhetherScreenshotsAreTaken)
{
    struct Case {
        const char* name;
        bool portal;
        const char* desktop;
        std::string notice;
        // Whether the portal takes screenshots: where nothing does, the screenshots say the same.
        bool screenshots = true;
    };
    const std::vector<Case> cases {
        { "no portal on the bus", false, "sway", noPortalSentence, false },
        { "sway", true, "sway", noScreenCastOnSway },
        { "GNOME", true, "ubuntu:GNOME",
            "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install xdg-desktop-portal-gnome, then reopen Kestrovane to record the screen." },
        { "KDE", true, "KDE",
            "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install xdg-desktop-portal-kde, then reopen Kestrovane to record the screen." },
        { "a desktop whose backend is not known", true, "",
            "This desktop\u2019s xdg-desktop-portal offers no screen sharing: install your desktop\u2019s portal backend, then reopen Kestrovane to "
            "record the screen." },
        { "neither screen casts nor screenshots on sway", true, "sway",
            "This desktop\u2019s xdg-desktop-portal offers neither screen sharing nor screenshots: install xdg-desktop-portal-wlr, then reopen "
            "Kestrovane to record the screen or take screenshots.",
            false },
        { "neither, on a desktop whose backend is not known", true, "",
            "This desktop\u2019s xdg-desktop-portal offers neither screen sharing nor screenshots: install your desktop\u2019s portal backend, "
            "then reopen Kestrovane to record the screen or take screenshots.",
            false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::optional<ScriptedDesktopPortal> portal;
        if (testCase.portal)
            portal.emplace(bus.address(), ScriptedDesktopPortal::Script { .offersScreenCast = false, .offersScreenshot = testCase.screenshots });
        const auto screenshotNotice = testCase.screenshots ? std::nullopt : std::optional(testCase.notice);
        auto recorder = makeRecorder(testCase.desktop);
        refresh(*recorder);
        EXPECT_EQ(recorder->screenCaptureUnavailableNotice.get(), testCase.notice);
        EXPECT_EQ(recorder->screenshotUnavailableNotice.get(), screenshotNotice);
        // Asking says the same: no dialog is shown.
        request(*recorder);
        EXPECT_EQ(recorder->screenCaptureUnavailableNotice.get(), testCase.notice);
        EXPECT_EQ(recorder->screenshotUnavailableNotice.get(), screenshotNotice);
        EXPECT_EQ(recorder->permissionStatus.get(), Status::notDetermined);
        if (portal) {
            EXPECT_EQ(portal->observed().dialogs, 0);
        }
    }
}

TEST_F(ScreenRecorderPortalPermissionTest, AKeptRestoreTokenCountsAsAGrantAndSkipsTheDialog)
{
    ScriptedDesktopPortal portal(bus.address(), {});
    request(*makeRecorder());
    ASSERT_EQ(portal.observed().dialogs, 1);
    // A token kept from before the answers were kept.
    fixture.userDefaults->remove(ScreenCastPreferences::permissionKey);
    auto recorder = makeRecorder();
    refresh(*recorder);
    EXPECT_EQ(recorder->permissionStatus.get(), Status::granted);
    request(*recorder);
    EXPECT_EQ(recorder->permissionStatus.get(), Status::granted);
    EXPECT_EQ(portal.observed().dialogs, 1);
    EXPECT_EQ(portal.observed().restoreTokensGiven.back().has_value(), true);
}

TEST_F(ScreenRecorderPortalPermissionTest, RequestsMadeWhileTheDialogIsUpWaitForItsAnswer)
{
    ScriptedDesktopPortal portal(bus.address(), {});
    auto recorder = makeRecorder();
    int completions = 0;
    recorder->captureAccess().requestScreenCapture([&] { ++completions; });
    recorder->captureAccess().requestScreenCapture([&] { ++completions; });
    ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return completions == 2; }));
    EXPECT_EQ(portal.observed().dialogs, 1);
    EXPECT_EQ(recorder->permissionStatus.get(), Status::granted);
}

TEST_F(ScreenRecorderPortalPermissionTest, APortalThatCastsNoSingleWindowSaysSoForTheWindowChoice)
{
    struct Case {
        const char* name;
        std::uint32_t sourceTypes;
        std::optional<std::string> windowNotice;
    };
    const std::vector<Case> cases {
        { "displays and windows", 1 | 2, std::nullopt },
        { "displays only", 1, "This desktop\u2019s screen sharing portal can\u2019t share a single window: choose Screen or Area instead." },
    };
    ScriptedDesktopPortal portal(bus.address(), {});
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        portal.setScript({ .sourceTypes = testCase.sourceTypes });
        auto recorder = makeRecorder();
        refresh(*recorder);
        EXPECT_EQ(recorder->windowCaptureUnavailableNotice.get(), testCase.windowNotice);
        EXPECT_EQ(recorder->screenCaptureUnavailableNotice.get(), std::nullopt);
    }
}

}
