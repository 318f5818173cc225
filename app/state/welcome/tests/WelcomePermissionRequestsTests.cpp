#include "app/state/welcome/WelcomePermissionRequests.h"

#include "app/state/welcome/tests/WelcomeScriptedEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::welcomePermissionRequestsTests {
namespace {

using Display = PermissionDisplayStatus;
using Recorder = ScreenRecorderControl::PermissionStatus;
using test::ScriptedDesktop;

}

TEST(WelcomePermissionRequests, StatusesAndActionTitlesFollowThePreflightTheRecorderAndTheInputProbe)
{
    struct Case {
        const char* name;
        bool preflight;
        Recorder recorder;
        bool inputFollowable;
        ScreenRecordingPermissionStatus screen;
        std::optional<std::string> screenTitle;
        Display input;
        std::optional<std::string> inputTitle;
    };
    const std::vector<Case> cases {
        { "everything there", true, Recorder::denied, true, { Display::allowed, Recorder::granted }, std::nullopt, Display::allowed,
            std::nullopt },
        { "recorder denied", false, Recorder::denied, false, { Display::notAllowed, Recorder::denied }, "Open Settings", Display::notAllowed,
            "Allow" },
        { "recorder granted without the preflight", false, Recorder::granted, true, { Display::allowed, Recorder::granted }, std::nullopt,
            Display::allowed, std::nullopt },
        { "not determined yet", false, Recorder::notDetermined, false, { Display::needsAccess, Recorder::notDetermined }, "Allow",
            Display::notAllowed, "Allow" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedDesktop desktop { .preflight = testCase.preflight, .inputFollowable = testCase.inputFollowable, .recorderStatus = testCase.recorder };
        WelcomePermissionRequests requests(desktop.platform());
        EXPECT_EQ(requests.screenRecordingPermissionStatus(), (ScreenRecordingPermissionStatus { Display::needsAccess, Recorder::notDetermined }));
        EXPECT_EQ(requests.accessibilityPermissionStatus().displayStatus, testCase.input);
        requests.syncPermissionState();
        EXPECT_EQ(requests.screenRecordingPermissionStatus(), testCase.screen);
        EXPECT_EQ(requests.screenRecordingActionTitle(), testCase.screenTitle);
        EXPECT_EQ(requests.accessibilityPermissionStatus().displayStatus, testCase.input);
        EXPECT_EQ(requests.accessibilityActionTitle(), testCase.inputTitle);
        EXPECT_EQ(requests.bothAllowed(), testCase.screen.displayStatus == Display::allowed && testCase.input == Display::allowed);
    }
}

TEST(WelcomePermissionRequests, AScreenRecordingRequestProbesAgainOrOpensTheSettingsHelp)
{
    struct Case {
        const char* name;
        Recorder before;
        std::optional<Recorder> probeFinds;
        std::vector<std::string> asked;
        Display after;
    };
    const std::vector<Case> cases {
        { "needs access, the probe finds it granted", Recorder::notDetermined, Recorder::granted, { "refresh recorder" }, Display::allowed },
        { "needs access, the probe finds it denied", Recorder::notDetermined, Recorder::denied, { "refresh recorder" }, Display::notAllowed },
        { "needs access, still undetermined", Recorder::notDetermined, std::nullopt, { "refresh recorder" }, Display::needsAccess },
        { "not allowed", Recorder::denied, Recorder::granted, { "open Privacy_ScreenCapture" }, Display::notAllowed },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedDesktop desktop { .recorderStatus = testCase.before, .nextProbe = testCase.probeFinds };
        WelcomePermissionRequests requests(desktop.platform());
        requests.syncPermissionState();
        desktop.asked.clear();
        requests.requestScreenRecordingAccess();
        EXPECT_TRUE(requests.screenRecordingFlowStarted());
        desktop.finishRefreshes();
        std::erase(desktop.asked, "probe input");
        EXPECT_EQ(desktop.asked, testCase.asked);
        EXPECT_EQ(requests.screenRecordingPermissionStatus().displayStatus, testCase.after);
        // The relaunch note waits for a return to the application.
        EXPECT_FALSE(requests.requiresScreenRecordingRelaunch());
    }
}

TEST(WelcomePermissionRequests, OnAWaylandDesktopThePortalsDialogIsTheRequestAndTheRowsSayWhatCannotBeGranted)
{
    constexpr const char* noPortal = "This desktop offers no screen sharing portal.";
    constexpr const char* refused = "The desktop\u2019s screen sharing was refused. Allow it to record the screen.";
    struct Case {
        const char* name;
        Recorder before;
        std::optional<Recorder> dialogAnswer;
        std::optional<std::string> unavailableReason;
        Display after;
        std::optional<std::string> titleAfter;
        std::optional<std::string> noteAfter;
        bool settled;
    };
    const std::vector<Case> cases {
        { "granted in the dialog", Recorder::notDetermined, Recorder::granted, std::nullopt, Display::allowed, std::nullopt, std::nullopt, true },
        { "refused in the dialog", Recorder::notDetermined, Recorder::denied, std::nullopt, Display::notAllowed, "Allow", refused, false },
        { "refused again", Recorder::denied, Recorder::denied, std::nullopt, Display::notAllowed, "Allow", refused, false },
        // The portal asks afresh after a refusal: no settings to open.
        { "refused before, granted now", Recorder::denied, Recorder::granted, std::nullopt, Display::allowed, std::nullopt, std::nullopt, true },
        // Nothing to grant: the person goes on to what works without recording.
        { "no screen cast portal", Recorder::notDetermined, std::nullopt, noPortal, Display::unavailable, std::nullopt, noPortal, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ScriptedDesktop desktop { .inputFollowable = true, .recorderStatus = testCase.before, .nextProbe = testCase.dialogAnswer };
        desktop.asksTheDesktop = true;
        desktop.withholdsInput = true;
        desktop.unavailableReason = testCase.unavailableReason;
        WelcomePermissionRequests requests(desktop.platform());
        requests.syncPermissionState();
        desktop.asked.clear();
        requests.requestScreenRecordingAccess();
        desktop.finishRefreshes();
        std::erase(desktop.asked, "probe input");
        EXPECT_EQ(desktop.asked, (std::vector<std::string> { "portal dialog" }));
        EXPECT_EQ(requests.screenRecordingPermissionStatus().displayStatus, testCase.after);
        EXPECT_EQ(requests.screenRecordingActionTitle(), testCase.titleAfter);
        EXPECT_EQ(requests.screenRecordingNote(), testCase.noteAfter);
        // XWayland would let the input be followed in its own windows: the desktop's word counts.
        EXPECT_EQ(requests.accessibilityPermissionStatus().displayStatus, Display::unavailable);
        EXPECT_EQ(requests.accessibilityActionTitle(), std::nullopt);
        EXPECT_EQ(requests.accessibilityNote(), "Clicks and keystrokes can\u2019t be recorded on this desktop (Wayland)");
        EXPECT_EQ(requests.bothSettled(), testCase.settled);
        EXPECT_FALSE(requests.bothAllowed());
        // The answer takes effect at once: no flow waits for a return, and no relaunch is asked for.
        EXPECT_FALSE(requests.screenRecordingFlowStarted());
        requests.handleApplicationDidBecomeActive();
        desktop.finishRefreshes();
        EXPECT_FALSE(requests.requiresScreenRecordingRelaunch());
    }
}

TEST(WelcomePermissionRequests, TheSecondInputAccessClickOpensTheSettingsHelpInsteadOfProbing)
{
    ScriptedDesktop desktop;
    WelcomePermissionRequests requests(desktop.platform());
    desktop.asked.clear();
    EXPECT_EQ(requests.accessibilityActionTitle(), "Allow");

    requests.requestAccessibilityAccess();
    EXPECT_TRUE(requests.accessibilityPromptRequested());
    EXPECT_EQ(desktop.asked, (std::vector<std::string> { "probe input" }));
    EXPECT_EQ(requests.accessibilityActionTitle(), "Open Settings");

    desktop.asked.clear();
    requests.requestAccessibilityAccess();
    EXPECT_EQ(desktop.asked, (std::vector<std::string> { "open Privacy_Accessibility" }));

    // Found there after all (an X11 session with the input layer), the row needs no action.
    desktop.inputFollowable = true;
    desktop.asked.clear();
    requests.syncPermissionState();
    EXPECT_EQ(requests.accessibilityPermissionStatus().displayStatus, Display::allowed);
    EXPECT_EQ(requests.accessibilityActionTitle(), std::nullopt);
}

TEST(WelcomePermissionRequests, TheRelaunchNoteNeedsAStartedFlowAndAnAllowedReRead)
{
    ScriptedDesktop desktop { .recorderStatus = Recorder::denied };
    WelcomePermissionRequests requests(desktop.platform());
    requests.syncPermissionState();

    // Without a started flow, becoming active only reads again.
    desktop.asked.clear();
    requests.handleApplicationDidBecomeActive();
    EXPECT_EQ(std::count(desktop.asked.begin(), desktop.asked.end(), "refresh recorder"), 0);
    EXPECT_FALSE(requests.requiresScreenRecordingRelaunch());

    requests.requestScreenRecordingAccess();
    EXPECT_EQ(desktop.asked.back(), "open Privacy_ScreenCapture");

    // Still not allowed on return: the flow stays started and the next return reads again.
    requests.handleApplicationDidBecomeActive();
    desktop.finishRefreshes();
    EXPECT_FALSE(requests.requiresScreenRecordingRelaunch());
    EXPECT_TRUE(requests.screenRecordingFlowStarted());

    desktop.nextProbe = Recorder::granted;
    requests.handleApplicationDidBecomeActive();
    EXPECT_FALSE(requests.requiresScreenRecordingRelaunch());
    desktop.finishRefreshes();
    EXPECT_EQ(requests.screenRecordingPermissionStatus().displayStatus, Display::allowed);
    EXPECT_TRUE(requests.requiresScreenRecordingRelaunch());
    EXPECT_FALSE(requests.screenRecordingFlowStarted());

    // A new request takes the note away again.
    requests.requestScreenRecordingAccess();
    EXPECT_FALSE(requests.requiresScreenRecordingRelaunch());
    requests.endScreenRecordingFlow();
    EXPECT_FALSE(requests.screenRecordingFlowStarted());
}

TEST(WelcomePermissionRequests, EveryStatusTheRecorderPublishesReadsBothRowsAgain)
{
    ScriptedDesktop desktop { .recorderStatus = Recorder::notDetermined };
    std::optional<WelcomePermissionRequests> requests(std::in_place, desktop.platform());
    requests->syncPermissionState();
    EXPECT_EQ(requests->screenRecordingActionTitle(), "Allow");

    // A capture elsewhere in the application was refused; the slot runs before the recorder reads as
    // denied.
    desktop.inputFollowable = true;
    desktop.recorderPublished.emit(Recorder::denied);
    EXPECT_EQ(requests->screenRecordingPermissionStatus(), (ScreenRecordingPermissionStatus { Display::notAllowed, Recorder::denied }));
    EXPECT_EQ(requests->screenRecordingActionTitle(), "Open Settings");
    EXPECT_EQ(requests->accessibilityPermissionStatus().displayStatus, Display::allowed);

    // Gone, the rows follow the recorder no more.
    requests.reset();
    desktop.asked.clear();
    desktop.recorderPublished.emit(Recorder::granted);
    EXPECT_TRUE(desktop.asked.empty());
}

TEST(WelcomePermissionRequests, AProbeThatAnswersAfterTheRowsAreGoneChangesNothing)
{
    ScriptedDesktop desktop { .nextProbe = Recorder::granted };
    std::optional<WelcomePermissionRequests> requests(std::in_place, desktop.platform());
    requests->syncPermissionState();
    requests->requestScreenRecordingAccess();
    int changes = 0;
    auto connection = requests->didChange().connect([&] { ++changes; });
    requests.reset();
    desktop.finishRefreshes();
    EXPECT_EQ(changes, 0);
}

}
