#include "app/state/AppState.h"

#include "app/state/tests/AppStateTestSupport.h"
#include "platform/error/Error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrovane::appStateErrorPresentationTests {

using namespace kestrovane;

namespace {

// What the capture layer would classify as a refused screen permission.
struct PermissionRefused : std::runtime_error {
    PermissionRefused()
        : std::runtime_error("The user declined screen recording.")
    {
    }
};

bool refusedByCaptureLayer(const std::exception& error)
{
    return dynamic_cast<const PermissionRefused*>(&error) != nullptr;
}

struct ErrorQueueTest : ::testing::Test, test::AppStateFixture { };

std::string noticeWarning(const std::string& path)
{
    return "Kestrovane couldn’t read which recovery files you’ve reviewed. Your files were kept. Review this journal:\n" + path;
}

}

TEST_F(ErrorQueueTest, RaisingBeginningAndCompletingPublishOneAlertAtATime)
{
    enum class Act { error, warning, begin, complete, completeStale, permissionRefused };
    struct Taken {
        std::string message;
        std::vector<std::string> warnings;
        std::optional<std::string> ordinaryError;
    };
    struct Step {
        Act act;
        std::string text;
        // Published after the step.
        bool showsError;
        std::optional<std::string> errorMessage;
        // For a begin: the presentation it takes; none when it takes nothing.
        std::optional<Taken> taken = std::nullopt;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::string wa = noticeWarning("/a"), wb = noticeWarning("/b"), wc = noticeWarning("/c");
    const Case cases[] = {
        { "several warnings, then an error: one alert with the error last",
            { { Act::warning, "/a", true, wa }, { Act::warning, "/b", true, wa + "\n\n" + wb }, { Act::warning, "/c", true, wa + "\n\n" + wb + "\n\n" + wc },
                { Act::error, "Disk full.", true, wa + "\n\n" + wb + "\n\n" + wc + "\n\nDisk full." },
                { Act::begin, "", false, std::nullopt, Taken { wa + "\n\n" + wb + "\n\n" + wc + "\n\nDisk full.", { wa, wb, wc }, "Disk full." } },
                { Act::begin, "", false, std::nullopt }, { Act::complete, "", false, std::nullopt }, { Act::begin, "", false, std::nullopt } } },
        { "the same error twice is queued once, also while on screen; after dismissal anew",
            { { Act::error, "Disk full.", true, "Disk full." }, { Act::error, "Disk full.", true, "Disk full." },
                { Act::begin, "", false, std::nullopt, Taken { "Disk full.", {}, "Disk full." } }, { Act::error, "Disk full.", false, std::nullopt },
                { Act::complete, "", false, std::nullopt }, { Act::error, "Disk full.", true, "Disk full." },
                { Act::begin, "", false, std::nullopt, Taken { "Disk full.", {}, "Disk full." } } } },
        { "an error equal to a waiting warning shows once, yet is the ordinary error",
            { { Act::warning, "/a", true, wa }, { Act::error, wa, true, wa }, { Act::begin, "", false, std::nullopt, Taken { wa, { wa }, wa } } } },
        { "of two different errors only the newest",
            { { Act::error, "Disk full.", true, "Disk full." }, { Act::error, "Camera gone.", true, "Camera gone." },
                { Act::begin, "", false, std::nullopt, Taken { "Camera gone.", {}, "Camera gone." } } } },
        { "an error raised while an alert is up waits for its completion",
            { { Act::error, "Disk full.", true, "Disk full." }, { Act::begin, "", false, std::nullopt, Taken { "Disk full.", {}, "Disk full." } },
                { Act::error, "Camera gone.", false, std::nullopt }, { Act::warning, "/a", false, std::nullopt },
                { Act::complete, "", true, wa + "\n\nCamera gone." },
                { Act::begin, "", false, std::nullopt, Taken { wa + "\n\nCamera gone.", { wa }, "Camera gone." } } } },
        { "a warning raised again while on screen adds nothing; after dismissal it is queued anew",
            { { Act::warning, "/a", true, wa }, { Act::begin, "", false, std::nullopt, Taken { wa, { wa }, std::nullopt } },
                { Act::warning, "/a", false, std::nullopt }, { Act::complete, "", false, std::nullopt }, { Act::warning, "/a", true, wa } } },
        { "a stale completion changes nothing",
            { { Act::error, "Disk full.", true, "Disk full." }, { Act::begin, "", false, std::nullopt, Taken { "Disk full.", {}, "Disk full." } },
                { Act::error, "Camera gone.", false, std::nullopt }, { Act::completeStale, "", false, std::nullopt },
                { Act::begin, "", false, std::nullopt }, { Act::complete, "", true, "Camera gone." } } },
        { "a refused permission withdraws the waiting error and raises no alert",
            { { Act::warning, "/a", true, wa }, { Act::error, "Disk full.", true, wa + "\n\nDisk full." },
                { Act::permissionRefused, "", true, wa }, { Act::begin, "", false, std::nullopt, Taken { wa, { wa }, std::nullopt } },
                { Act::complete, "", false, std::nullopt }, { Act::error, "Camera gone.", true, "Camera gone." }, { Act::permissionRefused, "", false, std::nullopt },
                { Act::begin, "", false, std::nullopt } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state = makeState();
        state->services().isCapturePermissionDenied = refusedByCaptureLayer;
        screenRecorder->permission = ScreenRecorderControl::PermissionStatus::granted;
        std::optional<AppErrorPresentation> shown;
        bool refused = false;
        for (std::size_t index = 0; index < testCase.steps.size(); ++index) {
            const auto& step = testCase.steps[index];
            SCOPED_TRACE("step " + std::to_string(index));
            switch (step.act) {
            case Act::error:
                state->showError(step.text);
                break;
            case Act::warning:
                state->presentUnreadableRecoveryNotices(step.text);
                break;
            case Act::begin: {
                auto taken = state->beginErrorPresentation();
                ASSERT_EQ(taken.has_value(), step.taken.has_value());
                if (taken) {
                    EXPECT_EQ(taken->message, step.taken->message);
                    EXPECT_EQ(taken->recoveryWarningMessages, step.taken->warnings);
                    EXPECT_EQ(taken->ordinaryErrorMessage, step.taken->ordinaryError);
                    EXPECT_EQ(state->activeErrorPresentation, taken);
                    // Each presentation is a new one.
                    EXPECT_TRUE(!shown || shown->id != taken->id);
                    shown = taken;
                }
                break;
            }
            case Act::complete:
                ASSERT_TRUE(shown);
                state->completeErrorPresentation(*shown);
                EXPECT_FALSE(state->activeErrorPresentation);
                break;
            case Act::completeStale: {
                ASSERT_TRUE(shown);
                auto stale = *shown;
                stale.id = Uuid::random();
                state->completeErrorPresentation(stale);
                EXPECT_EQ(state->activeErrorPresentation, shown);
                break;
            }
            case Act::permissionRefused:
                state->handleCaptureError(PermissionRefused());
                refused = true;
                EXPECT_FALSE(state->pendingOrdinaryErrorMessage);
                break;
            }
            EXPECT_EQ(state->showsError.get(), step.showsError);
            EXPECT_EQ(state->errorMessage.get(), step.errorMessage);
        }
        EXPECT_EQ(screenRecorder->permission,
            refused ? ScreenRecorderControl::PermissionStatus::denied : ScreenRecorderControl::PermissionStatus::granted);
        EXPECT_TRUE(alerts.errors.empty());
    }
}

TEST_F(ErrorQueueTest, CaptureErrorsOtherThanARefusedPermissionAreShownByTheirDescription)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> raise;
        std::optional<std::string> shown;
    };
    const Case cases[] = {
        { "a typed error by its message", [](AppState& state) { state.handleCaptureError(Error("Capture.failed", "The display went away.")); },
            "The display went away." },
        { "an error of an unknown type by its what()", [](AppState& state) { state.handleCaptureError(std::logic_error("bad capture")); },
            "bad capture" },
        { "a refused permission not at all", [](AppState& state) { state.handleCaptureError(PermissionRefused()); }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        screenRecorder->permission = ScreenRecorderControl::PermissionStatus::granted;
        state = makeState();
        state->services().isCapturePermissionDenied = refusedByCaptureLayer;
        testCase.raise(*state);
        EXPECT_EQ(state->errorMessage.get(), testCase.shown);
        EXPECT_EQ(state->pendingOrdinaryErrorMessage, testCase.shown);
        EXPECT_EQ(screenRecorder->permission,
            testCase.shown ? ScreenRecorderControl::PermissionStatus::granted : ScreenRecorderControl::PermissionStatus::denied);
    }
}

TEST_F(ErrorQueueTest, WithdrawingTheCaptureErrorKeepsAnErrorOfAnotherOperationQueued)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> raise;
        std::optional<std::string> keptAfterWithdrawal;
    };
    const Case cases[] = {
        { "a failed capture", [](AppState& state) { state.handleCaptureError(Error("Capture.failed", "The display went away.")); }, std::nullopt },
        { "a failed save", [](AppState& state) { state.showError("The project couldn’t be saved."); }, "The project couldn’t be saved." },
        { "a failed save after a failed capture",
            [](AppState& state) {
                state.handleCaptureError(Error("Capture.failed", "The display went away."));
                state.showError("The project couldn’t be saved.");
            },
            "The project couldn’t be saved." },
        { "the capture error that replaced a save error",
            [](AppState& state) {
                state.showError("The project couldn’t be saved.");
                state.handleCaptureError(Error("Capture.failed", "The display went away."));
            },
            std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state = makeState();
        testCase.raise(*state);
        EXPECT_TRUE(state->showsError.get());
        state->withdrawPendingCaptureError();
        EXPECT_EQ(state->pendingOrdinaryErrorMessage, testCase.keptAfterWithdrawal);
        EXPECT_EQ(state->errorMessage.get(), testCase.keptAfterWithdrawal);
        EXPECT_EQ(state->showsError.get(), testCase.keptAfterWithdrawal.has_value());
    }
}

TEST_F(ErrorQueueTest, WithoutAClassifierEveryCaptureErrorIsShown)
{
    state = makeState();
    state->handleCaptureError(PermissionRefused());
    EXPECT_EQ(state->errorMessage.get(), "The user declined screen recording.");
    EXPECT_EQ(screenRecorder->permission, ScreenRecorderControl::PermissionStatus::notDetermined);
}

TEST_F(ErrorQueueTest, TheUnreadableJournalWarningsReadExactlyAndShowTheirPathsAsGiven)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> raise;
        std::optional<std::string> warning;
    };
    const Case cases[] = {
        { "recovery journal", [](AppState& state) { state.presentUnreadableRecoveryJournal("/data/durable journal.json", {}); },
            "Kestrovane couldn’t read its recovery journal, so it skipped recovery cleanup. Don’t overwrite or delete files related to recent "
            "saves until you’ve reviewed this journal:\n/data/durable journal.json" },
        { "recovery journal with legacy paths, duplicated and unsorted",
            [](AppState& state) { state.presentUnreadableRecoveryJournal("/j.json", { "/z/old", "/a/old", "/z/old", "/m/old" }); },
            "Kestrovane couldn’t read its recovery journal, so it skipped recovery cleanup. Don’t overwrite or delete files related to recent "
            "saves until you’ve reviewed this journal:\n/j.json\n\nKestrovane also found older recovery entries that it could not migrate. "
            "It did not move or delete these locations; review them before overwriting anything:\n/a/old\n/m/old\n/z/old" },
        { "recording journals, duplicated and unsorted",
            [](AppState& state) { state.presentUnreadableRecordingRecoveryJournals({ "/b.json", "/a.json", "/b.json" }); },
            "Kestrovane couldn’t verify its recording recovery records, so temporary recording cleanup was stopped. Don’t delete recent "
            "temporary recordings until you’ve reviewed these locations:\n/a.json\n/b.json" },
        { "no recording journals", [](AppState& state) { state.presentUnreadableRecordingRecoveryJournals({}); }, std::nullopt },
        { "recovery notices, a path that looks like a placeholder",
            [](AppState& state) { state.presentUnreadableRecoveryNotices("/notices %@ $(rm -rf ~).json"); },
            "Kestrovane couldn’t read which recovery files you’ve reviewed. Your files were kept. Review this journal:\n/notices %@ $(rm -rf ~).json" },
        { "rescue notices, folder first", [](AppState& state) { state.presentUnreadableRecordingRescueNotices("/Rescued", "/rescue.json"); },
            "Kestrovane couldn’t verify its recovered-recording notices, so it did not mark any recovery as reviewed. Check this folder for "
            "recording files:\n/Rescued\nRecovery journal:\n/rescue.json" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state = makeState();
        testCase.raise(*state);
        EXPECT_EQ(state->errorMessage.get(), testCase.warning);
        EXPECT_EQ(state->showsError.get(), testCase.warning.has_value());
        EXPECT_EQ(state->recoveryWarningMessages,
            testCase.warning ? std::vector<std::string> { *testCase.warning } : std::vector<std::string> {});
        EXPECT_FALSE(state->pendingOrdinaryErrorMessage);
    }
}

TEST(AppErrorPresentation, IsEqualExactlyWhenEveryFieldIs)
{
    const AppErrorPresentation base { Uuid::random(), "Warning\n\nDisk full.", { "Warning" }, "Disk full." };
    struct Case {
        const char* name;
        std::function<void(AppErrorPresentation&)> change;
    };
    const Case cases[] = {
        { "identifier", [](AppErrorPresentation& p) { p.id = Uuid::random(); } },
        { "message", [](AppErrorPresentation& p) { p.message += " "; } },
        { "warnings", [](AppErrorPresentation& p) { p.recoveryWarningMessages.push_back("Another"); } },
        { "ordinary error", [](AppErrorPresentation& p) { p.ordinaryErrorMessage.reset(); } },
    };
    EXPECT_EQ(AppErrorPresentation(base), base);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto changed = base;
        testCase.change(changed);
        EXPECT_NE(changed, base);
    }
}

}
