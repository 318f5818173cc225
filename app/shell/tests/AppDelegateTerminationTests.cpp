#include "app/shell/tests/QuitFixture.h"

#include "app/model/project/AppPreferences.h"
#include "app/model/project/ProjectNaming.h"
#include "app/storage/recordings/KeptTerminationRecordingNote.h"

#include <gtest/gtest.h>

namespace kestrovane::appDelegateTerminationTests {
namespace {

using Quit = test::QuitFixture;
using Reply = AppDelegate::TerminateReply;
using Manner = AppDelegate::TerminationManner;
using CloseStep = EditorWindowStoring::CloseStep;
namespace fs = std::filesystem;

const std::string confirmTitle = "Stop recording and quit?";
const std::string stopFailedTitle = "Recording couldn’t be stopped safely";
const std::string saveFailedTitle = "Recording saved in Kestrovane";
const std::string exportTitle = "Export still in progress";

}

TEST(AppDelegateTermination, TheDecisionWithoutARecordingWeighsLifecycleSavesExportsAndEditors)
{
    struct Case {
        const char* name;
        std::function<void(Quit&)> arrange;
        Reply reply;
        std::vector<std::string> alerts;
        int editorReviews;
    };
    const std::vector<Case> cases {
        { "nothing to wait for", [](Quit&) { }, Reply::now, {}, 1 },
        { "an editor objects", [](Quit& quit) { quit.editorWindows.terminationReviewAnswers = { false }; }, Reply::cancel, {}, 1 },
        { "a recording is being prepared", [](Quit& quit) { quit.screenRecorder->preparing = true; }, Reply::cancel, {}, 0 },
        { "Wait for Export",
            [](Quit& quit) {
                quit.startExport("a.mp4");
                quit.alerts.answer(0);
            },
            Reply::cancel, { exportTitle }, 0 },
        { "Stop Export and Quit",
            [](Quit& quit) {
                quit.startExport("a.mp4");
                quit.alerts.answer(1);
            },
            Reply::now, { exportTitle }, 1 },
        { "an export that ended during the review does not stop the quit",
            [](Quit& quit) {
                quit.startExport("a.mp4");
                quit.alerts.answer(1);
                quit.alerts.whileShowing = [&quit](const auto&) { quit.endExport(); };
            },
            Reply::now, { exportTitle }, 1 },
        { "an export that began during the review stops the quit",
            [](Quit& quit) {
                quit.startExport("a.mp4");
                quit.alerts.answer(1);
                quit.alerts.whileShowing = [&quit](const auto&) { quit.startExport("b.mp4"); };
            },
            Reply::cancel, { exportTitle }, 1 },
        { "a request while the export alert is open is cancelled",
            [](Quit& quit) {
                quit.startExport("a.mp4");
                quit.alerts.answer(0);
                quit.alerts.whileShowing = [&quit](const auto&) { EXPECT_EQ(quit.ask(), Reply::cancel); };
            },
            Reply::cancel, { exportTitle }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Quit quit;
        testCase.arrange(quit);
        EXPECT_EQ(quit.ask(), testCase.reply);
        EXPECT_EQ(quit.alertTitles(), testCase.alerts);
        EXPECT_EQ(quit.editorWindows.terminationReviews, testCase.editorReviews);
        EXPECT_TRUE(quit.replies.empty());
    }
}

TEST(AppDelegateTermination, TheExportAlertWaitsByDefaultAndStopsTheExportOnlyWhenAsked)
{
    Quit quit;
    quit.startExport("a.mp4");
    quit.alerts.answer(0);
    quit.ask();
    ASSERT_EQ(quit.alerts.shown.size(), 1u);
    const auto& shown = quit.alerts.shown[0];
    EXPECT_EQ(shown.message, "Kestrovane is still exporting. If you quit now, the export will be stopped. You can also wait for it to finish.");
    EXPECT_EQ(shown.choices, (std::vector<AppAlertPresenter::Choice> { { "Wait for Export" }, { "Stop Export and Quit" } }));
    EXPECT_EQ(shown.style, AppAlertPresenter::Style::warning);
}

TEST(AppDelegateTermination, AProjectSaveInFlightIsAwaitedAndARecordingStartedMeanwhileKeepsTheAppOpen)
{
    for (bool recordingStarts : { false, true }) {
        SCOPED_TRACE(recordingStarts ? "a recording started" : "nothing started");
        Quit quit;
        quit.saves.begin();
        EXPECT_EQ(quit.ask(), Reply::later);
        EXPECT_TRUE(quit.delegate->hasProjectSaveTerminationTask());
        EXPECT_EQ(quit.ask(), Reply::cancel);
        quit.executor.runUntilIdle();
        EXPECT_TRUE(quit.replies.empty());
        if (recordingStarts)
            quit.screenRecorder->preparing = true;
        quit.saves.end();
        quit.executor.runUntilIdle();
        EXPECT_EQ(quit.replies, std::vector<bool> { !recordingStarts });
        EXPECT_FALSE(quit.delegate->hasProjectSaveTerminationTask());
    }
}

TEST(AppDelegateTermination, AFinalizingRecorderIsAwaitedAndTheAppStaysOpen)
{
    struct Case {
        const char* name;
        bool delivers;
        std::vector<std::string> alerts;
        int editorReviews;
        std::string line;
    };
    const std::vector<Case> cases {
        { "delivered in time", true, {}, 1, "Existing recording stop finished delivery at quit; staying open for review" },
        { "still finalizing at the limit", false, { stopFailedTitle }, 0,
            "In-flight recording delivery didn’t finish before quit timeout; staying open" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Quit quit;
        quit.device.finalizing = true;
        quit.alerts.answer(0);
        EXPECT_EQ(quit.ask(), Reply::later);
        EXPECT_EQ(quit.ask(), Reply::cancel);
        quit.executor.runUntilIdle();
        quit.advance(59.9);
        EXPECT_TRUE(quit.replies.empty());
        if (testCase.delivers)
            quit.device.finalizing = false;
        quit.advance(0.1);
        EXPECT_EQ(quit.replies, std::vector<bool> { false });
        EXPECT_EQ(quit.alertTitles(), testCase.alerts);
        EXPECT_EQ(quit.editorWindows.terminationReviews, testCase.editorReviews);
        EXPECT_TRUE(quit.logged(testCase.line));
        EXPECT_FALSE(quit.delegate->hasRecordingTerminationTask());
    }
}

TEST(AppDelegateTermination, KeepRecordingCancelsAndChangesNothing)
{
    Quit quit;
    quit.screen.recording = true;
    quit.alerts.answer(1);
    EXPECT_EQ(quit.ask(), Reply::cancel);
    quit.executor.runUntilIdle();
    EXPECT_EQ(quit.screen.stops, 0);
    EXPECT_TRUE(quit.screen.recording);
    EXPECT_FALSE(quit.delegate->hasRecordingTerminationTask());
    ASSERT_EQ(quit.alerts.shown.size(), 1u);
    EXPECT_EQ(quit.alerts.shown[0].title, confirmTitle);
    EXPECT_EQ(quit.alerts.shown[0].message,
        "Kestrovane is still recording. It will stop the recording and save it in Videos > Kestrovane before quitting.");
    EXPECT_EQ(quit.alerts.shown[0].choices, (std::vector<AppAlertPresenter::Choice> { { "Stop Recording and Quit" }, { "Keep Recording" } }));
}

TEST(AppDelegateTermination, StopRecordingAndQuitKeepsTheRecordingInTheVideosFolderAndThenQuits)
{
    for (bool acknowledgementFails : { false, true }) {
        SCOPED_TRACE(acknowledgementFails ? "the acknowledgement fails after the save" : "acknowledged");
        Quit quit;
        AppPreferences::setFilenameName("Standup demo", AppPreferences::FilenameKind::recording, *quit.preferences.defaults);
        quit.screen.recording = true;
        quit.screen.acknowledgementFails = acknowledgementFails;
        quit.alerts.answer(0);
        EXPECT_EQ(quit.ask(), Reply::later);
        quit.executor.runUntilIdle();
        EXPECT_EQ(quit.screen.stops, 1);
        EXPECT_EQ(quit.ask(), Reply::cancel);
        auto source = quit.finishedRecording();
        quit.screen.finishStop(source);
        quit.waitForReply();

        EXPECT_EQ(quit.replies, std::vector<bool> { true });
        EXPECT_EQ(quit.alertTitles(), std::vector<std::string> { confirmTitle });
        EXPECT_FALSE(fs::exists(source));
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(quit.keptFolder()))
            files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        // Named as the recording file-name setting names every recording: the name, then the date and time.
        EXPECT_EQ(files[0].stem().string(), defaultProjectName(MediaKind::video, quit.clock.wallNow(), *quit.preferences.defaults));
        EXPECT_TRUE(files[0].stem().string().starts_with("Standup demo_"));
        // A person was there to be told; nothing is left for the next launch.
        EXPECT_EQ(quit.preferences.defaults->stringValue(KeptTerminationRecordingNote::key), std::nullopt);
        EXPECT_EQ(files[0].extension(), ".mov");
        EXPECT_EQ(test::readFile(files[0]), "the recording");
        EXPECT_EQ(quit.screen.acknowledged, acknowledgementFails ? std::vector<fs::path> {} : std::vector<fs::path> { source });
        EXPECT_TRUE(quit.screen.delivered.empty());
        EXPECT_TRUE(quit.delegate->terminateAfterRecordingStop());
        EXPECT_FALSE(quit.delegate->hasRecordingTerminationTask());
        EXPECT_EQ(quit.ask(), Reply::now);
    }
}

TEST(AppDelegateTermination, AStopThatEndsBadlyIsSortedByItsError)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::function<void(Quit&)> afterError;
        std::vector<bool> replies;
        std::vector<std::string> alerts;
        int editorReviews;
        std::string line;
    };
    const std::vector<Case> cases {
        { "no output: quits after the reviews", std::make_exception_ptr(RecordingError::emptyRecording("nothing recorded")), {}, { true },
            { confirmTitle }, 1, "Recording produced no output before quit; discarding and quitting" },
        { "another stop won and is still delivering", std::make_exception_ptr(RecordingError::notRecording()),
            [](Quit& quit) { quit.screen.finalizing = true; }, { false }, { confirmTitle }, 1,
            "Existing recording stop finished delivery at quit; staying open for review" },
        { "another stop won, the recorder still records", std::make_exception_ptr(RecordingError::notRecording()),
            [](Quit& quit) { quit.screen.recording = true; }, { false }, { confirmTitle, stopFailedTitle }, 0,
            "Recording busy (non-terminal finalize) at quit; staying open" },
        { "another stop won and finished", std::make_exception_ptr(RecordingError::notRecording()), {}, { false }, { confirmTitle }, 1,
            "Recording stop won quit race; staying open for completed-output review" },
        { "any other failure", std::make_exception_ptr(RecordingError::recordingFailed("the writer failed")), {}, { false },
            { confirmTitle, stopFailedTitle }, 0, "Recording stop before quit failed: <private>" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Quit quit;
        quit.screen.recording = true;
        quit.alerts.answer(0);
        quit.alerts.answer(0);
        EXPECT_EQ(quit.ask(), Reply::later);
        quit.executor.runUntilIdle();
        quit.screen.recording = false;
        if (testCase.afterError)
            testCase.afterError(quit);
        std::exchange(quit.screen.pendingStop, {})(testCase.error);
        quit.executor.runUntilIdle();
        if (quit.screen.finalizing) {
            quit.screen.finalizing = false;
            quit.advance(0.05);
        }
        EXPECT_EQ(quit.replies, testCase.replies);
        EXPECT_EQ(quit.alertTitles(), testCase.alerts);
        EXPECT_EQ(quit.editorWindows.terminationReviews, testCase.editorReviews);
        EXPECT_TRUE(quit.logged(testCase.line)) << testCase.line;
        EXPECT_EQ(quit.delegate->terminateAfterRecordingStop(), testCase.replies == std::vector<bool> { true });
        EXPECT_FALSE(quit.delegate->hasRecordingTerminationTask());
    }
}

TEST(AppDelegateTermination, ARecordingThatCannotBeKeptGoesToAnEditorAndTheAppStaysOpen)
{
    Quit quit;
    quit.saveFails = true;
    quit.screen.recording = true;
    quit.screen.notice = "Some video or audio data may be missing or degraded. Review the recording before exporting.";
    quit.alerts.answer(0);
    quit.alerts.answer(0);
    EXPECT_EQ(quit.ask(), Reply::later);
    quit.executor.runUntilIdle();
    auto source = quit.finishedRecording();
    quit.screen.finishStop(source);
    quit.waitForReply();

    EXPECT_EQ(quit.replies, std::vector<bool> { false });
    EXPECT_EQ(quit.alertTitles(), (std::vector<std::string> { confirmTitle, saveFailedTitle }));
    EXPECT_EQ(quit.alerts.shown[1].message,
        "Kestrovane couldn’t move the recording to your Videos folder. The recording is still ready to save, so the app will stay open.");
    EXPECT_EQ(quit.screen.delivered,
        std::vector<RecordingCompletionOutcome> { RecordingCompletionOutcome::saved(source, "Some video or audio data may be missing or degraded. Review the recording before exporting.") });
    EXPECT_EQ(test::readFile(source), "the recording");
    EXPECT_TRUE(quit.screen.acknowledged.empty());
    EXPECT_TRUE(quit.logged("Recording finalized but save before quit failed: <private>"));
    EXPECT_FALSE(quit.delegate->terminateAfterRecordingStop());
}

TEST(AppDelegateTermination, TheScreenRecorderWinsAndAnIdleRecorderDoesNotCount)
{
    Quit quit;
    quit.screen.awaitingOwnership = true;
    quit.device.recording = true;
    EXPECT_EQ(quit.ask(), Reply::later);
    quit.screen.awaitingOwnership = false;
    quit.advance(0.05);
    EXPECT_EQ(quit.replies, std::vector<bool> { false });
    EXPECT_EQ(quit.device.stops, 0);
    EXPECT_TRUE(quit.alerts.shown.empty());
}

}

namespace kestrovane::appDelegateTerminationTests {

// An editor whose close confirmation stopped the quit holds it until its user answers: its window
// closing (Save and Close, Don't Save) asks again, so the next editor asks or the application quits;
// Cancel ends the quit. An editor that refuses without asking ends it at once.
TEST(AppDelegateTermination, TheQuitWaitsForTheAnswerOfAnEditorThatAsksAndGoesOnWhenItsWindowCloses)
{
    struct Case {
        const char* name;
        std::vector<std::pair<bool, bool>> answersAndAsking;
        std::vector<CloseStep> answers;
        std::vector<Reply> renewed;
        int reviews;
        bool waitsAtTheEnd;
    };
    const std::vector<Case> cases {
        { "Don't Save, then every editor agrees", { { false, true } }, { CloseStep::closing }, { Reply::now }, 2, false },
        { "two editors ask in turn", { { false, true }, { false, true } }, { CloseStep::closing, CloseStep::closing }, { Reply::cancel, Reply::now }, 3,
            false },
        { "Cancel ends the quit; a later close does not quit", { { false, true } }, { CloseStep::kept, CloseStep::closing }, {}, 1, false },
        { "the second editor's Cancel ends it", { { false, true }, { false, true } }, { CloseStep::closing, CloseStep::kept, CloseStep::closing },
            { Reply::cancel }, 2, false },
        { "an editor that refuses without asking ends the quit", { { false, false } }, { CloseStep::closing }, {}, 1, false },
        { "an editor still asking", { { false, true } }, {}, {}, 1, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Quit quit;
        quit.reviewAnswers(testCase.answersAndAsking);
        EXPECT_EQ(quit.ask(), Reply::cancel);
        for (const auto step : testCase.answers) {
            quit.closeSteps.emit(step);
            quit.executor.runUntilIdle();
        }
        EXPECT_EQ(quit.renewed, testCase.renewed);
        EXPECT_EQ(quit.editorWindows.terminationReviews, testCase.reviews);
        EXPECT_EQ(quit.delegate->quitAwaitsEditorAnswer(), testCase.waitsAtTheEnd);
        EXPECT_TRUE(quit.alerts.shown.empty());
    }
}

TEST(AppDelegateTermination, AQuitThatGoesOnAfterAnEditorsAnswerDoesNotAskAgainAboutTheExportsAlreadyAgreedTo)
{
    for (bool anotherExportStarts : { false, true }) {
        SCOPED_TRACE(anotherExportStarts ? "an export started meanwhile" : "the same export");
        Quit quit;
        quit.startExport("a.mp4");
        quit.alerts.answer(1);
        quit.alerts.answer(1);
        quit.reviewAnswers({ { false, true } });
        EXPECT_EQ(quit.ask(), Reply::cancel);
        if (anotherExportStarts)
            quit.startExport("b.mp4");
        quit.closeSteps.emit(CloseStep::closing);
        quit.executor.runUntilIdle();
        EXPECT_EQ(quit.renewed, std::vector<Reply> { Reply::now });
        EXPECT_EQ(quit.alertTitles(), (anotherExportStarts ? std::vector<std::string> { exportTitle, exportTitle } : std::vector<std::string> { exportTitle }));
    }
}

// A signal has no one to answer: the recording is stopped and kept as "Stop Recording and Quit" keeps
// it, every editor closes (its store keeps unsaved edits as drafts), and the application quits once
// the exports those closes stopped have let go of their output.
TEST(AppDelegateTermination, ASignalStopsAndKeepsTheRecordingClosesTheEditorsAndQuitsWithoutAsking)
{
    Quit quit;
    quit.screen.recording = true;
    const auto editors = std::set<Uuid> { quit.openEditor(), quit.openEditor() };
    quit.startExport("a.mp4");
    EXPECT_EQ(quit.ask(Manner::unattended), Reply::later);
    quit.executor.runUntilIdle();
    EXPECT_EQ(quit.screen.stops, 1);
    EXPECT_EQ(quit.ask(Manner::unattended), Reply::cancel) << "a second signal while the first is at work";
    EXPECT_EQ(quit.ask(), Reply::cancel) << "Quit from the menu while the signal's quit is at work";
    auto source = quit.finishedRecording();
    quit.screen.finishStop(source);
    for (int round = 0; round < 3000 && quit.editorWindows.closedSessions.size() < 2; ++round)
        quit.executor.runUntil([&] { return quit.editorWindows.closedSessions.size() == 2; }, 0.01);

    EXPECT_EQ(std::set<Uuid>(quit.editorWindows.closedSessions.begin(), quit.editorWindows.closedSessions.end()), editors);
    EXPECT_TRUE(quit.replies.empty()) << "an export still holds its output";
    quit.endExport();
    quit.advance(0.05);
    EXPECT_EQ(quit.replies, std::vector<bool> { true });
    EXPECT_TRUE(quit.alerts.shown.empty());
    EXPECT_EQ(quit.editorWindows.terminationReviews, 0);
    EXPECT_EQ(quit.screen.acknowledged, std::vector<fs::path> { source });
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(quit.keptFolder()))
        kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::readFile(kept[0]), "the recording");
    // No one was there to be told: the next launch tells where it went.
    EXPECT_EQ(quit.preferences.defaults->stringValue(KeptTerminationRecordingNote::key), kept[0].string());
    EXPECT_TRUE(quit.logged("Asked to end by the system; quitting without asking"));
    EXPECT_TRUE(quit.logged("Closed 2 editors without asking; their unsaved edits stay as drafts"));
    EXPECT_EQ(quit.ask(), Reply::now);
}

// Wherever a person's quit would stay open for an answer or an alert, a signal's goes on and quits.
TEST(AppDelegateTermination, ASignalsQuitEndsWhereAPersonsWouldStayOpen)
{
    struct Case {
        const char* name;
        std::function<void(Quit&)> arrange;
        std::function<void(Quit&)> act;
        std::string line;
    };
    const std::vector<Case> cases {
        { "the recording cannot be kept in the videos folder",
            [](Quit& quit) {
                quit.saveFails = true;
                quit.screen.recording = true;
            },
            [](Quit& quit) { quit.screen.finishStop(quit.finishedRecording()); }, "Recording finalized but save before quit failed: <private>" },
        { "the stop fails", [](Quit& quit) { quit.screen.recording = true; },
            [](Quit& quit) { quit.screen.finishStop(std::make_exception_ptr(RecordingError::recordingFailed("the writer failed"))); },
            "Recording stop before quit failed: <private>" },
        { "a delivery that does not end", [](Quit& quit) { quit.device.finalizing = true; }, [](Quit& quit) { quit.advance(60); },
            "In-flight recording delivery didn’t finish before quit timeout; quitting without it" },
        { "a recording that is still being prepared", [](Quit& quit) { quit.screenRecorder->preparing = true; }, [](Quit& quit) { quit.advance(60); },
            "Recording lifecycle still preparing at the quit's limit; quitting without it" },
        { "an export that does not let go", [](Quit& quit) { quit.startExport("a.mp4"); }, [](Quit& quit) { quit.advance(10); },
            "Exports still held their output at the quit's limit; quitting" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Quit quit;
        quit.openEditor();
        testCase.arrange(quit);
        EXPECT_EQ(quit.ask(Manner::unattended), Reply::later);
        quit.executor.runUntilIdle();
        testCase.act(quit);
        quit.waitForReply();
        quit.advance(0.05);
        EXPECT_EQ(quit.replies, std::vector<bool> { true });
        EXPECT_TRUE(quit.alerts.shown.empty());
        EXPECT_TRUE(quit.screen.delivered.empty()) << "no editor is opened on the recording";
        EXPECT_EQ(quit.editorWindows.closedSessions.size(), 1u);
        EXPECT_TRUE(quit.logged(testCase.line)) << testCase.line;
    }
}

// A signal that comes while a person's quit is under way takes it over: the quit goes on without
// the questions still to come.
TEST(AppDelegateTermination, ASignalDuringAPersonsQuitTakesItOverWithoutTheQuestionsLeft)
{
    struct Case {
        const char* name;
        std::function<Reply(Quit&)> begin;
        std::function<void(Quit&)> finish;
        Reply signalReply;
    };
    const std::vector<Case> cases {
        { "waiting for an editor's answer",
            [](Quit& quit) {
                quit.reviewAnswers({ { false, true } });
                return quit.ask();
            },
            {}, Reply::later },
        { "waiting for a project save",
            [](Quit& quit) {
                quit.saves.begin();
                return quit.ask();
            },
            [](Quit& quit) { quit.saves.end(); }, Reply::cancel },
        { "stopping the recording",
            [](Quit& quit) {
                quit.screen.recording = true;
                quit.alerts.answer(0);
                return quit.ask();
            },
            [](Quit& quit) { quit.screen.finishStop(quit.finishedRecording()); }, Reply::cancel },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Quit quit;
        const auto editor = quit.openEditor();
        const auto personsReply = testCase.begin(quit);
        quit.executor.runUntilIdle();
        const int reviews = quit.editorWindows.terminationReviews;
        EXPECT_EQ(quit.ask(Manner::unattended), testCase.signalReply);
        quit.executor.runUntilIdle();
        if (testCase.finish)
            testCase.finish(quit);
        quit.waitForReply();
        EXPECT_EQ(quit.replies, std::vector<bool> { true }) << "the person's request answered " << static_cast<int>(personsReply);
        EXPECT_EQ(quit.editorWindows.closedSessions, std::vector<Uuid> { editor });
        EXPECT_EQ(quit.editorWindows.terminationReviews, reviews) << "no editor was asked after the signal";
        EXPECT_FALSE(quit.delegate->quitAwaitsEditorAnswer());
    }
}

}
