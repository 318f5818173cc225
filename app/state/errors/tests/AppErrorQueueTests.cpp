
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "platform/error/Error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestrovane::appErrorQueueTests {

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
                state->errors().showError(step.text);
                break;
            case Act::warning:
                state->errors().presentUnreadableRecoveryNotices(step.text);
                break;
            case Act::begin: {
                auto taken = state->errors().beginErrorPresentation();
                ASSERT_EQ(taken.has_value(), step.taken.has_value());
                if (taken) {
                    EXPECT_EQ(taken->message, step.taken->message);
                    EXPECT_EQ(taken->recoveryWarningMessages, step.taken->warnings);
                    EXPECT_EQ(taken->ordinaryErrorMessage, step.taken->ordinaryError);
                    EXPECT_EQ(state->errors().activeErrorPresentation(), taken);
                    // Each presentation is a new one.
                    EXPECT_TRUE(!shown || shown->id != taken->id);
                    shown = taken;
                }
                break;
            }
            case Act::complete:
                ASSERT_TRUE(shown);
                state->errors().completeErrorPresentation(*shown);
                EXPECT_FALSE(state->errors().activeErrorPresentation());
                break;
            case Act::completeStale: {
                ASSERT_TRUE(shown);
                auto stale = *shown;
                stale.id = Uuid::random();
                state->errors().completeErrorPresentation(stale);
                EXPECT_EQ(state->errors().activeErrorPresentation(), shown);
                break;
            }
            case Act::permissionRefused:
                state->errors().handleCaptureError(PermissionRefused());
                refused = true;
                EXPECT_FALSE(state->errors().pendingOrdinaryErrorMessage());
                break;
            }
            EXPECT_EQ(state->errors().showsError().get(), step.showsError);
            EXPECT_EQ(state->errors().errorMessage().get(), step.errorMessage);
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
        { "a typed error by its message", [](AppState& state) { state.errors().handleCaptureError(Error("Capture.failed", "The display went away.")); },
            "The display went away." },
        { "an error of an unknown type by its what()", [](AppState& state) { state.errors().handleCaptureError(std::logic_error("bad capture")); },
            "bad capture" },
        { "a refused permission not at all", [](AppState& state) { state.errors().handleCaptureError(PermissionRefused()); }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        screenRecorder->permission = ScreenRecorderControl::PermissionStatus::granted;
        state = makeState();
        state->services().isCapturePermissionDenied = refusedByCaptureLayer;
        testCase.raise(*state);
        EXPECT_EQ(state->errors().errorMessage().get(), testCase.shown);
        EXPECT_EQ(state->errors().pendingOrdinaryErrorMessage(), testCase.shown);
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
        { "a failed capture", [](AppState& state) { state.errors().handleCaptureError(Error("Capture.failed", "The display went away.")); }, std::nullopt },
        { "a failed save", [](AppState& state) { state.errors().showError("The project couldn’t be saved."); }, "The project couldn’t be saved." },
        { "a failed save after a failed capture",
            [](AppState& state) {
                state.errors().handleCaptureError(Error("Capture.failed", "The display went away."));
                state.errors().showError("The project couldn’t be saved.");
            },
            "The project couldn’t be saved." },
        { "the capture error that replaced a save error",
            [](AppState& state) {
                state.errors().showError("The project couldn’t be saved.");
                state.errors().handleCaptureError(Error("Capture.failed", "The display went away."));
            },
            std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state = makeState();
        testCase.raise(*state);
        EXPECT_TRUE(state->errors().showsError().get());
        state->errors().withdrawPendingCaptureError();
        EXPECT_EQ(state->errors().pendingOrdinaryErrorMessage(), testCase.keptAfterWithdrawal);
        EXPECT_EQ(state->errors().errorMessage().get(), testCase.keptAfterWithdrawal);
        EXPECT_EQ(state->errors().showsError().get(), testCase.keptAfterWithdrawal.has_value());
    }
}

TEST_F(ErrorQueueTest, WithoutAClassifierEveryCaptureErrorIsShown)
{
    state = makeState();
    state->errors().handleCaptureError(PermissionRefused());
    EXPECT_EQ(state->errors().errorMessage().get(), "The user declined screen recording.");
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
        { "recovery journal", [](AppState& state) { state.errors().presentUnreadableRecoveryJournal("/data/durable journal.json", {}); },
            "Kestrovane couldn’t read its recovery journal, so it skipped recovery cleanup. Don’t overwrite or delete files related to recent "
            "saves until you’ve reviewed this journal:\n/data/durable journal.json" },
        { "recovery journal with legacy paths, duplicated and unsorted",
            [](AppState& state) { state.errors().presentUnreadableRecoveryJournal("/j.json", { "/z/old", "/a/old", "/z/old", "/m/old" }); },
            "Kestrovane couldn’t read its recovery journal, so it skipped recovery cleanup. Don’t overwrite or delete files related to recent "
            "saves until you’ve reviewed this journal:\n/j.json\n\nKestrovane also found older recovery entries that it could not migrate. "
            "It did not move or delete these locations; review them before overwriting anything:\n/a/old\n/m/old\n/z/old" },
        { "recording journals, duplicated and unsorted",
            [](AppState& state) { state.errors().presentUnreadableRecordingRecoveryJournals({ "/b.json", "/a.json", "/b.json" }); },
            "Kestrovane couldn’t verify its recording recovery records, so temporary recording cleanup was stopped. Don’t delete recent "
            "temporary recordings until you’ve reviewed these locations:\n/a.json\n/b.json" },
        { "no recording journals", [](AppState& state) { state.errors().presentUnreadableRecordingRecoveryJournals({}); }, std::nullopt },
        { "recovery notices, a path that looks like a placeholder",
            [](AppState& state) { state.errors().presentUnreadableRecoveryNotices("/notices %@ $(rm -rf ~).json"); },
            "Kestrovane couldn’t read which recovery files you’ve reviewed. Your files were kept. Review this journal:\n/notices %@ $(rm -rf ~).json" },
        { "rescue notices, folder first", [](AppState& state) { state.errors().presentUnreadableRecordingRescueNotices("/Rescued", "/rescue.json"); },
            "Kestrovane couldn’t verify its recovered-recording notices, so it did not mark any recovery as reviewed. Check this folder for "
            "recording files:\n/Rescued\nRecovery journal:\n/rescue.json" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state = makeState();
        testCase.raise(*state);
        EXPECT_EQ(state->errors().errorMessage().get(), testCase.warning);
        EXPECT_EQ(state->errors().showsError().get(), testCase.warning.has_value());
        EXPECT_EQ(state->errors().recoveryWarningMessages(),
            testCase.warning ? std::vector<std::string> { *testCase.warning } : std::vector<std::string> {});
        EXPECT_FALSE(state->errors().pendingOrdinaryErrorMessage());
    }
}

TEST_F(ErrorQueueTest, EveryChangeOfTheQueueIsAnnouncedByTheStateBeforeItIsStored)
{
    std::vector<std::optional<std::string>> announcedOver;
    const auto connection = state->objectWillChange().connect([&] { announcedOver.push_back(state->errors().errorMessage().get()); });
    state->errors().showError("Disk full.");
    ASSERT_FALSE(announcedOver.empty());
    EXPECT_EQ(announcedOver.front(), std::nullopt);
    EXPECT_EQ(state->errors().errorMessage().get(), "Disk full.");

    announcedOver.clear();
    ASSERT_TRUE(state->errors().beginErrorPresentation());
    ASSERT_FALSE(announcedOver.empty());
    EXPECT_EQ(announcedOver.front(), "Disk full.");
    EXPECT_EQ(state->errors().errorMessage().get(), std::nullopt);
}

TEST_F(ErrorQueueTest, WithdrawingTheWaitingErrorOfAnyOperationKeepsTheWarnings)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> raise;
    };
    const Case cases[] = {
        { "a failed capture", [](AppState& state) { state.errors().handleCaptureError(Error("Capture.failed", "The display went away.")); } },
        { "a failed save", [](AppState& state) { state.errors().showError("The project couldn’t be saved."); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        state = makeState();
        state->errors().presentUnreadableRecoveryNotices("/a");
        testCase.raise(*state);
        state->errors().withdrawPendingError();
        EXPECT_FALSE(state->errors().pendingOrdinaryErrorMessage());
        EXPECT_EQ(state->errors().errorMessage().get(), noticeWarning("/a"));
        EXPECT_TRUE(state->errors().showsError().get());
        EXPECT_EQ(takeQueuedErrors(), std::vector<std::string> { noticeWarning("/a") });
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
