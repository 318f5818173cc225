#include "app/shell/recording/WelcomePermissionPlatformBinding.h"

#include "app/capture/permissions/ScreenCastPreferences.h"
#include "app/capture/tests/support/ScreenRecorderFixture.h"
#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/ScreenCastGrant.h"
#include "tests/support/PrivateMessageBusTest.h"
#include "tests/support/ScriptedDesktopPortal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace kestrovane::welcomePermissionPlatformBindingTests {

using namespace kestrovane::test;

namespace {

using Display = PermissionDisplayStatus;
using Published = ScreenCapturePermissionStatus;

// A recorder whose screen listings are refused until the test lets them through, as a display that
// lacks what capture needs and then gains it; the welcome rows bound to it.
struct WelcomePermissionPlatformBindingTest : ::testing::Test {
    ScreenRecorderFixture fixture;
    // Read on the recorder's worker.
    std::atomic<bool> listingsAllowed = false;
    std::atomic<int> listings = 0;
    std::shared_ptr<ScreenRecorder> recorder;
    std::vector<std::string> opened;
    std::optional<WelcomePermissionRequests> requests;

    void SetUp() override
    {
        auto services = fixture.services();
        services.shareableContentRequest = [this](bool, bool) {
            ++listings;
            if (!listingsAllowed)
                throw CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::userDeclined, "The capture was declined.");
            return X11ShareableContent {};
        };
        recorder = ScreenRecorder::make(std::move(services));
        // Without the preflight, screen recording follows the recorder alone.
        const PermissionProbe probe { .screenCapturePreflight = [] { return false; }, .isAccessibilityTrusted = [] { return true; } };
        requests.emplace(welcomePermissionPlatform(recorder, [this](std::string_view path) { opened.emplace_back(path); }, probe));
        requests->syncPermissionState();
    }
    void TearDown() override { requests.reset(); }
};

}

TEST_F(WelcomePermissionPlatformBindingTest, TheRowsFollowTheStatusTheRecorderPublishes)
{
    const struct {
        const char* name;
        Published published;
        ScreenRecordingPermissionStatus shown;
        std::optional<std::string> title;
    } cases[] = {
        { "denied", Published::denied, { Display::notAllowed, ScreenRecorderControl::PermissionStatus::denied }, "Open Settings" },
        { "granted", Published::granted, { Display::allowed, ScreenRecorderControl::PermissionStatus::granted }, std::nullopt },
        { "not determined", Published::notDetermined, { Display::needsAccess, ScreenRecorderControl::PermissionStatus::notDetermined }, "Allow" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        recorder->permissionStatus.set(testCase.published);
        EXPECT_EQ(requests->screenRecordingPermissionStatus(), testCase.shown);
        EXPECT_EQ(requests->screenRecordingActionTitle(), testCase.title);
        // And a fresh read finds the same.
        requests->syncPermissionState();
        EXPECT_EQ(requests->screenRecordingPermissionStatus(), testCase.shown);
    }
    EXPECT_EQ(requests->accessibilityPermissionStatus().displayStatus, Display::allowed);
}

TEST_F(WelcomePermissionPlatformBindingTest, ARequestProbesTheRecorderAndAReturnAfterTheSettingsFindsItAllowed)
{
    requests->requestScreenRecordingAccess();
    ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return requests->screenRecordingPermissionStatus().displayStatus == Display::notAllowed; }, 30));
    EXPECT_EQ(listings, 1);
    EXPECT_EQ(recorder->permissionStatus.get(), Published::denied);

    // Not allowed, the action shows the help and probes nothing.
    requests->requestScreenRecordingAccess();
    EXPECT_EQ(opened, std::vector<std::string> { "Privacy_ScreenCapture" });
    fixture.mainExecutor.runUntilIdle();
    EXPECT_EQ(listings, 1);

    // Back in the application with what capture needs, the next read finds it allowed.
    listingsAllowed = true;
    requests->handleApplicationDidBecomeActive();
    ASSERT_TRUE(fixture.mainExecutor.runUntil([&] { return requests->requiresScreenRecordingRelaunch(); }, 30));
    EXPECT_EQ(requests->screenRecordingPermissionStatus().displayStatus, Display::allowed);
    EXPECT_FALSE(requests->screenRecordingFlowStarted());
    EXPECT_EQ(listings, 2);
}

TEST_F(WelcomePermissionPlatformBindingTest, ARecorderGoneReadsAsNotDeterminedAndItsProbeCompletesAtOnce)
{
    recorder->permissionStatus.set(Published::granted);
    recorder.reset();
    requests->syncPermissionState();
    EXPECT_EQ(requests->screenRecordingPermissionStatus().displayStatus, Display::needsAccess);
    requests->requestScreenRecordingAccess();
    EXPECT_EQ(requests->screenRecordingPermissionStatus().displayStatus, Display::needsAccess);
    EXPECT_EQ(listings, 0);
}

}

namespace kestrovane::welcomePermissionPlatformBindingTests {

namespace {

// The welcome rows bound to a recorder on the portal backend whose questions go to the scripted portal
// on a private bus; XWayland's root refuses every read, as it does.
struct WelcomePortalRefusalTest : PrivateMessageBusTest {
    ScreenRecorderFixture fixture { ScreenRecorderFixture::realHostTime() };
    std::shared_ptr<ScreenRecorder> recorder;
    std::optional<WelcomePermissionRequests> requests;
    std::vector<std::string> opened;
    std::optional<ScriptedDesktopPortal> portal;

    void SetUp() override
    {
        PrivateMessageBusTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        portal.emplace(bus.address(), ScriptedDesktopPortal::Script {});
        auto services = fixture.services();
        services.captureBackend = CaptureBackend::portal;
        services.keystrokeTracker = nullptr;
        services.shareableContentRequest = [](bool, bool) -> X11ShareableContent {
            failCapture(CaptureStreamError::systemStopped, "The root window has no contents.");
        };
        services.screenCastOffer = [address = bus.address()] { return ScreenCastGrant::offer(address); };
        services.askScreenCast = [address = bus.address(), defaults = fixture.userDefaults] {
            ScreenCastGrant::ask({ .busAddress = address }, ScreenCastPreferences::grantStore(defaults));
        };
        recorder = ScreenRecorder::make(std::move(services));
        const PermissionProbe probe { .screenCapturePreflight = [] { return false; }, .isAccessibilityTrusted = [] { return true; } };
        requests.emplace(welcomePermissionPlatform(recorder, [this](std::string_view path) { opened.emplace_back(path); }, probe));
        // The recorder's first look at the portal is over before the person clicks.
        bool refreshed = false;
        recorder->captureAccess().refreshPermissionStatus([&] { refreshed = true; });
        ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return refreshed; }));
        requests->syncPermissionState();
    }
    void TearDown() override
    {
        requests.reset();
        recorder.reset();
    }

    // Clicks Allow and waits until the rows have read the portal's answer.
    void allow()
    {
        bool answered = false;
        const Connection reading = requests->didChange().connect([&] { answered = true; });
        requests->requestScreenRecordingAccess();
        ASSERT_TRUE(fixture.runOnRealTimeUntil([&] { return answered; }));
        fixture.mainExecutor.runUntilIdle();
    }
};

}

TEST_F(WelcomePortalRefusalTest, ARefusedShareIsToldAndAllowAsksTheDesktopAgain)
{
    constexpr const char* refused = "The desktop\u2019s screen sharing was refused. Allow it to record the screen.";
    ASSERT_EQ(requests->screenRecordingActionTitle(), "Allow");
    // Cancelled (1) and refused (2) read the same: nothing was shared, and the person may ask again.
    int dialogs = 0;
    for (const std::uint32_t answer : { 1u, 2u }) {
        SCOPED_TRACE(answer);
        portal->setScript({ .dialogAnswer = answer });
        allow();
        EXPECT_EQ(portal->observed().dialogs, ++dialogs);
        EXPECT_EQ(requests->screenRecordingPermissionStatus().displayStatus, Display::notAllowed);
        EXPECT_EQ(recorder->permissionStatus.get(), Published::denied);
        EXPECT_EQ(requests->screenRecordingNote(), refused);
        EXPECT_EQ(requests->screenRecordingActionTitle(), "Allow");
        EXPECT_FALSE(requests->bothSettled());
        EXPECT_EQ(portal->openSessions(), 0);
    }
    // Allow shows the portal's dialog again, and this time the person shares the screen.
    portal->setScript({});
    allow();
    EXPECT_EQ(requests->screenRecordingPermissionStatus().displayStatus, Display::allowed);
    EXPECT_EQ(portal->observed().dialogs, 3);
    EXPECT_EQ(requests->screenRecordingNote(), std::nullopt);
    EXPECT_EQ(requests->screenRecordingActionTitle(), std::nullopt);
    EXPECT_TRUE(requests->bothSettled());
    // No settings were opened: the desktop's dialog is what asks.
    EXPECT_TRUE(opened.empty());
}

}
