#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/TranscriptGenerationTestSupport.h"
#include "app/model/captions/CaptionTimelineMappingError.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace editorCaptionsChangeTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Phase = TranscriptEditorSession::Phase;

namespace {

// "Hello" over [0, 1] and "world" over [1, 2] of recognised audio.
TranscriptDocument withSecondCaptionText(TranscriptDocument document, std::string text)
{
    document.replaceCaption(document.captions()[1].replacingText(std::move(text)));
    return document;
}

// Records each named change of the caption selection and its requests in the order they happen.
struct SelectionChanges {
    std::vector<std::string> names;
    std::vector<Connection> connections;

    explicit SelectionChanges(TranscriptEditorSession& session)
    {
        connections.push_back(session.selectedCaptionID.changes().connect([this](const auto&) { names.push_back("caption"); }));
        connections.push_back(session.selectedCueID.changes().connect([this](const auto&) { names.push_back("cue"); }));
        connections.push_back(session.selectionRequestID.changes().connect([this](const auto&) { names.push_back("request"); }));
        connections.push_back(session.inspectorRevealRequestID.changes().connect([this](const auto&) { names.push_back("reveal"); }));
    }
};

}

TEST(EditorViewModelCaptionChanges, CuesFollowTheTranscriptOverTheClipsAndMappingErrorsPassThrough)
{
    CaptionEditor without(std::nullopt);
    EXPECT_TRUE(without.editor->captions().makeTranscriptCaptionCues().empty());

    // The second clip plays at double speed.
    CaptionEditor split(helloWorldDocument(), { clipOver(0, 1), clipOver(1, 12.5, 2) });
    const auto cues = split.editor->captions().makeTranscriptCaptionCues();
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].captionID, split.captionID(0));
    EXPECT_EQ(cues[0].id.recognitionID, split.recognitionID());
    EXPECT_EQ(cues[0].displayRange, timeRange(0, 1));
    EXPECT_EQ(cues[1].captionID, split.captionID(1));
    EXPECT_EQ(cues[1].displayRange, timeRange(1, 1.5));

    Clip twice = clipOver(0, 5);
    CaptionEditor duplicated(helloWorldDocument(), { twice, twice });
    EXPECT_EQ(failureKind<CaptionTimelineMappingError>([&] { duplicated.editor->captions().makeTranscriptCaptionCues(); }),
        CaptionTimelineMappingError::Kind::duplicateClip);
}

TEST(EditorViewModelCaptionChanges, CapturingTiesTheSelectionToTheCurrentRecognition)
{
    CaptionEditor captions;
    const auto cue = captions.cuesOf(captions.captionID(1)).at(0).id;
    captions.select(captions.captionID(1), cue);
    EXPECT_EQ(captions.editor->captions().captureCaptionSelection(),
        (CaptionSelectionSnapshot { captions.recognitionID(), captions.captionID(1), cue }));

    CaptionEditor without(std::nullopt);
    const auto captionID = Uuid::random();
    without.select(captionID);
    EXPECT_EQ(without.editor->captions().captureCaptionSelection(), (CaptionSelectionSnapshot { std::nullopt, captionID, std::nullopt }));
}

// Whatever reveal says, a snapshot that no longer applies selects nothing and only asks the timeline.
TEST(EditorViewModelCaptionChanges, ASnapshotThatNoLongerAppliesClearsTheSelection)
{
    struct Case {
        const char* name;
        std::function<CaptionSelectionSnapshot(const CaptionEditor&)> snapshot;
        bool withTranscript = true;
    };
    const Case cases[] = {
        { "another recognition", [](const auto& c) { return CaptionSelectionSnapshot { Uuid::random(), c.captionID(0), std::nullopt }; } },
        { "no recognition", [](const auto& c) { return CaptionSelectionSnapshot { std::nullopt, c.captionID(0), std::nullopt }; } },
        { "no caption", [](const auto& c) { return CaptionSelectionSnapshot { c.recognitionID(), std::nullopt, std::nullopt }; } },
        { "a caption that is gone", [](const auto& c) { return CaptionSelectionSnapshot { c.recognitionID(), Uuid::random(), std::nullopt }; } },
        { "no transcript", [](const auto&) { return CaptionSelectionSnapshot { Uuid::random(), Uuid::random(), std::nullopt }; }, false },
    };
    for (const bool reveal : { true, false }) {
        for (const auto& testCase : cases) {
            SCOPED_TRACE(std::string(testCase.name) + (reveal ? ", revealing" : ""));
            CaptionEditor captions(testCase.withTranscript ? std::optional(helloWorldDocument()) : std::nullopt);
            captions.select(Uuid::random(), TranscriptCaptionCue::ID { Uuid::random(), Uuid::random(), Uuid::random() });
            SelectionChanges changes(captions.session);

            captions.editor->captions().restoreCaptionSelection(testCase.snapshot(captions), reveal);

            EXPECT_EQ(*captions.session.selectedCaptionID, std::nullopt);
            EXPECT_EQ(*captions.session.selectedCueID, std::nullopt);
            EXPECT_EQ(changes.names, (std::vector<std::string> { "caption", "cue", "request" }));
            EXPECT_EQ(captions.selectionRequests(), 1);
            EXPECT_EQ(captions.revealRequests(), 0);
        }
    }
}

// The caption "Hello world" over [3, 10] of audio, cut at 5 and 8 of the source: its cues start at 3
// and at 5 on the edited timeline.
TEST(EditorViewModelCaptionChanges, RestoringSelectsTheRecordedCueElseTheOneStartingNearestThePlayhead)
{
    const auto document = TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({ testSegment("Hello world", 3, 10) })));
    struct Case {
        const char* name;
        double playhead;
        bool recordedCueExists;
        std::size_t chosen;
    };
    const Case cases[] = {
        { "the recorded cue", 6.5, true, 0 },
        { "nearer the second start", 4.5, false, 1 },
        { "nearer the first start", 3.5, false, 0 },
        { "as near to both: the first", 4, false, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(document, { clipOver(0, 5), clipOver(8, 12.5) });
        const Uuid captionID = captions.captionID(0);
        const auto cues = captions.cuesOf(captionID);
        ASSERT_EQ(cues.size(), 2u);
        captions.editor->playback().currentTime().set(testCase.playhead);
        const auto recordedCue = testCase.recordedCueExists
            ? cues[0].id
            : TranscriptCaptionCue::ID { captions.recognitionID(), captionID, Uuid::random(), 0 };
        SelectionChanges changes(captions.session);

        captions.editor->captions().restoreCaptionSelection({ captions.recognitionID(), captionID, recordedCue }, true);

        EXPECT_EQ(*captions.session.selectedCaptionID, captionID);
        EXPECT_EQ(*captions.session.selectedCueID, cues[testCase.chosen].id);
        EXPECT_EQ(changes.names, (std::vector<std::string> { "caption", "cue", "request", "reveal" }));
        EXPECT_EQ(captions.selectionRequests(), 1);
        EXPECT_EQ(captions.revealRequests(), 1);
    }
}

// A caption cut away entirely, or cues that cannot be laid out, leave the caption selected without a cue.
TEST(EditorViewModelCaptionChanges, ACaptionWithoutCuesStaysSelectedWithoutOne)
{
    Clip twice = clipOver(0, 5);
    struct Case {
        const char* name;
        std::vector<Clip> clips;
    };
    const Case cases[] = {
        { "outside the kept clips", { clipOver(0, 0.5), clipOver(3, 12.5) } },
        { "clips the mapper refuses", { twice, twice } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(helloWorldDocument(), testCase.clips);
        const Uuid captionID = captions.captionID(1);
        captions.editor->captions().restoreCaptionSelection({ captions.recognitionID(), captionID, std::nullopt }, false);
        EXPECT_EQ(*captions.session.selectedCaptionID, captionID);
        EXPECT_EQ(*captions.session.selectedCueID, std::nullopt);
        EXPECT_EQ(captions.selectionRequests(), 1);
        EXPECT_EQ(captions.revealRequests(), 0);
    }
}

TEST(EditorViewModelCaptionChanges, ClearingWithdrawsOnlyACaptionOperationMessageStillOnDisplay)
{
    struct Case {
        const char* name;
        std::function<void(TranscriptEditorSession&)> show;
        std::optional<std::string> shownAfter;
    };
    const Case cases[] = {
        { "its message", [](auto& session) { session.showCaptionOperationError("Caption couldn't be saved."); }, std::nullopt },
        { "a generation failure shown since",
            [](auto& session) {
                session.showCaptionOperationError("Caption couldn't be saved.");
                session.errorMessage.set("Model file not found.");
            },
            "Model file not found." },
        { "nothing shown", [](auto&) { }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions;
        testCase.show(captions.session);
        captions.editor->captions().clearCaptionOperationError();
        EXPECT_EQ(*captions.session.errorMessage, testCase.shownAfter);
        EXPECT_EQ(captions.session.captionOperationErrorMessage, std::nullopt);
    }
}

TEST(EditorViewModelCaptionChanges, NestedCaptionStepsMakeOneStepAndAnEmptyOneNone)
{
    CaptionEditor captions;
    auto& editor = *captions.editor;
    const auto setVolume = [&](double volume) {
        const double old = editor.project->volume;
        editor.updateProject([&](Project& changed) { changed.volume = volume; });
        editor.registerUndoRedo(
            "Volume", [old](EditorViewModel& e) { e.updateProject([&](Project& p) { p.volume = old; }); },
            [volume](EditorViewModel& e) { e.updateProject([&](Project& p) { p.volume = volume; }); });
    };

    EXPECT_EQ(editor.captions().performCaptionUndoStep([] { return 7; }), 7);
    EXPECT_FALSE(editor.undoManager().canUndo());
    EXPECT_EQ(editor.undoManager().groupingLevel(), 0);

    editor.captions().performCaptionUndoStep([&] {
        setVolume(0.5);
        editor.undoManager().performDiscreteStep([&] { setVolume(0.25); });
        EXPECT_EQ(editor.undoManager().groupingLevel(), 1);
    });
    EXPECT_EQ(editor.undoManager().groupingLevel(), 0);
    EXPECT_EQ(editor.project->volume, 0.25);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->volume, 1.0);
    EXPECT_FALSE(editor.undoManager().canUndo());
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(editor.project->volume, 0.25);
}

TEST(EditorViewModelCaptionChanges, APendingTextEditIsFiledOnlyWhileItStillHoldsAndChangedSomething)
{
    const auto before = helloWorldDocument();
    const auto after = withSecondCaptionText(before, "there");
    struct Case {
        const char* name;
        std::function<std::optional<CaptionTextEdit>(const CaptionEditor&)> edit;
        bool filed;
    };
    const Case cases[] = {
        { "typed text", [&](const auto& c) { return CaptionTextEdit { c.editor->project->id, c.captionID(1), before, after }; }, true },
        { "typed and deleted again", [&](const auto& c) { return CaptionTextEdit { c.editor->project->id, c.captionID(1), after, after }; },
            false },
        { "of another project", [&](const auto& c) { return CaptionTextEdit { Uuid::random(), c.captionID(1), before, after }; }, false },
        { "the transcript moved on",
            [&](const auto& c) { return CaptionTextEdit { c.editor->project->id, c.captionID(1), before, withSecondCaptionText(before, "you") }; },
            false },
        { "none", [](const auto&) { return std::nullopt; }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CaptionEditor captions(after);
        auto& editor = *captions.editor;
        captions.session.captionTextEdit = testCase.edit(captions);
        std::stop_source delayedFiling;
        captions.session.captionTextUndoTask = delayedFiling;

        editor.captions().finishCaptionTextEditing();

        EXPECT_TRUE(delayedFiling.stop_requested());
        EXPECT_FALSE(captions.session.captionTextUndoTask);
        EXPECT_FALSE(captions.session.captionTextEdit);
        EXPECT_EQ(editor.undoManager().canUndo(), testCase.filed);
        if (!testCase.filed)
            continue;
        EXPECT_EQ(editor.undoManager().undoActionName(), "Caption Text");
        EXPECT_EQ(captions.transcript(), after) << "the typed text is already in the project";
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(captions.transcript(), before);
        EXPECT_FALSE(editor.undoManager().canUndo());
        ASSERT_TRUE(editor.performRedo());
        EXPECT_EQ(captions.transcript(), after);
    }
}

TEST(EditorViewModelCaptionChanges, ALiveAppearanceEditIsFiledOnlyWhenItEndsElsewhere)
{
    for (const bool changed : { true, false }) {
        SCOPED_TRACE(changed ? "changed" : "back where it began");
        CaptionEditor captions;
        auto& editor = *captions.editor;
        const CaptionAppearance original = editor.project->captionAppearance;
        const CaptionAppearance edited(CaptionAppearance::Style::outline, 1.2, original.textColor());
        captions.session.captionAppearanceBeforeEdit = original;
        editor.updateProject([&](Project& project) { project.captionAppearance = edited; });
        if (!changed)
            editor.updateProject([&](Project& project) { project.captionAppearance = original; });

        editor.captions().finishCaptionAppearanceEditing();

        EXPECT_EQ(captions.session.captionAppearanceBeforeEdit, std::nullopt);
        EXPECT_EQ(editor.undoManager().canUndo(), changed);
        if (!changed)
            continue;
        EXPECT_EQ(editor.undoManager().undoActionName(), "Caption Appearance");
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(editor.project->captionAppearance, original);
        ASSERT_TRUE(editor.performRedo());
        EXPECT_EQ(editor.project->captionAppearance, edited);
    }
}

TEST(EditorViewModelCaptionChanges, TheCaptionsSwitchChangesAsOneStepOrNotAtAll)
{
    CaptionEditor captions;
    auto& editor = *captions.editor;
    EXPECT_FALSE(editor.captions().applyCaptionsEnabled(false));
    EXPECT_FALSE(editor.undoManager().canUndo());

    EXPECT_TRUE(editor.captions().applyCaptionsEnabled(true));
    EXPECT_TRUE(editor.project->captionsEnabled);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Captions");
    ASSERT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.project->captionsEnabled);
    EXPECT_FALSE(editor.undoManager().canUndo());
    ASSERT_TRUE(editor.performRedo());
    EXPECT_TRUE(editor.project->captionsEnabled);
}

// Typed text and a burst of look changes each stay a step of their own, below the caption step.
TEST(EditorViewModelCaptionChanges, PendingTextAndLookChangesAreFiledFirstAsTheirOwnSteps)
{
    const auto before = helloWorldDocument();
    const auto typed = withSecondCaptionText(before, "there");
    CaptionEditor captions(typed);
    auto& editor = *captions.editor;
    captions.session.captionTextEdit = CaptionTextEdit { editor.project->id, captions.captionID(1), before, typed };
    editor.look().setVolume(0.3);
    ASSERT_TRUE(editor.hasPendingEditorSnapshotUndo());

    EXPECT_TRUE(editor.captions().applyCaptionsEnabled(true));

    EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
    ASSERT_TRUE(editor.performUndo());
    EXPECT_FALSE(editor.project->captionsEnabled);
    EXPECT_EQ(editor.project->volume, 0.3);
    EXPECT_EQ(captions.transcript(), typed);

    ASSERT_TRUE(editor.performUndo());
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->volume, 1.0);
    EXPECT_EQ(captions.transcript(), before);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelCaptionChanges, AnEqualTranscriptChangesNothing)
{
    CaptionEditor captions;
    auto& editor = *captions.editor;
    captions.select(captions.captionID(0));
    int projectWrites = 0;
    const auto counting = editor.project.changes().connect([&](const auto&) { ++projectWrites; });

    const auto result = editor.captions().applyTranscriptChange(TranscriptDocument(captions.transcript()), "Captions", std::nullopt);

    EXPECT_EQ(result, CaptionChangeResult(false, captions.captionID(0)));
    EXPECT_EQ(projectWrites, 0);
    EXPECT_FALSE(editor.undoManager().canUndo());
}

TEST(EditorViewModelCaptionChanges, AFirstTranscriptSwitchesCaptionsOnAndUndoTakesBothBack)
{
    for (const bool wasEnabled : { false, true }) {
        SCOPED_TRACE(wasEnabled ? "captions were on" : "captions were off");
        CaptionEditor captions(std::nullopt, { clipOver(0, 12.5) }, wasEnabled);
        auto& editor = *captions.editor;
        std::vector<std::pair<bool, bool>> writes;
        const auto recording = editor.project.changes().connect(
            [&](const Project& project) { writes.emplace_back(project.transcript.has_value(), project.captionsEnabled); });
        const auto document = helloWorldDocument();

        const auto result = editor.captions().applyTranscriptChange(document, "Captions", std::nullopt);

        EXPECT_TRUE(result.changed());
        EXPECT_TRUE(result.affectedCaptionIDs.empty());
        EXPECT_TRUE(result.createdCaptionIDs.empty());
        EXPECT_EQ(editor.project->transcript, document);
        EXPECT_TRUE(editor.project->captionsEnabled);
        // The transcript first, then the switch, each through the project setter.
        EXPECT_EQ(writes, (std::vector<std::pair<bool, bool>> { { true, wasEnabled }, { true, true } }));
        EXPECT_EQ(editor.undoManager().undoActionName(), "Captions");

        writes.clear();
        ASSERT_TRUE(editor.performUndo());
        EXPECT_EQ(editor.project->transcript, std::nullopt);
        EXPECT_EQ(editor.project->captionsEnabled, wasEnabled);
        EXPECT_EQ(writes, (std::vector<std::pair<bool, bool>> { { false, true }, { false, wasEnabled } }));
        EXPECT_FALSE(editor.undoManager().canUndo());

        ASSERT_TRUE(editor.performRedo());
        EXPECT_EQ(editor.project->transcript, document);
        EXPECT_TRUE(editor.project->captionsEnabled);
    }
}

TEST(EditorViewModelCaptionChanges, ALaterTranscriptKeepsTheSwitchAsItIs)
{
    CaptionEditor captions(helloWorldDocument(), { clipOver(0, 12.5) }, false);
    auto& editor = *captions.editor;
    const auto edited = withSecondCaptionText(captions.transcript(), "there");
    EXPECT_TRUE(editor.captions().applyTranscriptChange(edited, "Edit Caption", std::nullopt).changed());
    EXPECT_EQ(editor.project->transcript, edited);
    EXPECT_FALSE(editor.project->captionsEnabled);
}

// With a snapshot, the change selects it revealed; undo comes back to it, redo to what the change
// selected, both without revealing.
TEST(EditorViewModelCaptionChanges, UndoAndRedoRestoreTheSelectionOfEitherSide)
{
    CaptionEditor captions;
    auto& editor = *captions.editor;
    const auto original = captions.transcript();
    const auto edited = withSecondCaptionText(original, "there");
    const Uuid first = captions.captionID(0);
    const Uuid second = captions.captionID(1);
    captions.select(second);

    const auto result = editor.captions().applyTranscriptChange(edited, "Edit Caption", CaptionSelectionSnapshot { captions.recognitionID(), first, std::nullopt });

    EXPECT_EQ(result.selectedCaptionID(), first);
    EXPECT_EQ(*captions.session.selectedCaptionID, first);
    EXPECT_EQ(captions.revealRequests(), 1);
    EXPECT_EQ(captions.selectionRequests(), 1);

    captions.select(second);
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(captions.transcript(), original);
    EXPECT_EQ(*captions.session.selectedCaptionID, first);
    captions.select(second);
    ASSERT_TRUE(editor.performRedo());
    EXPECT_EQ(captions.transcript(), edited);
    EXPECT_EQ(*captions.session.selectedCaptionID, first);
    EXPECT_EQ(captions.selectionRequests(), 3);
    EXPECT_EQ(captions.revealRequests(), 1);

    // Without a snapshot, undo comes back to the selection before the change and redo leaves it alone.
    CaptionEditor plain;
    plain.select(plain.captionID(1));
    plain.editor->captions().applyTranscriptChange(withSecondCaptionText(plain.transcript(), "there"), "Edit Caption", std::nullopt);
    plain.select(plain.captionID(0));
    ASSERT_TRUE(plain.editor->performUndo());
    EXPECT_EQ(*plain.session.selectedCaptionID, plain.captionID(1));
    plain.select(plain.captionID(0));
    ASSERT_TRUE(plain.editor->performRedo());
    EXPECT_EQ(*plain.session.selectedCaptionID, plain.captionID(0));
    EXPECT_EQ(plain.revealRequests(), 0);
}

TEST(EditorViewModelCaptionChanges, ClosingTranscriptionStopsGenerationAndPreparation)
{
    for (const bool generating : { false, true }) {
        SCOPED_TRACE(generating ? "generating" : "loading audio");
        CaptionEditor captions;
        auto& editor = *captions.editor;
        std::optional<TestGeneration> generation;
        if (generating)
            generation.emplace(captions.session, captions.surroundings.executor);
        else
            captions.session.phase.set(Phase::loadingAudio);
        editor.captions().transcriptGenerationTicket() = TranscriptGenerationTicket { Uuid::random(), testSource(), editor.project->sourceVideoURL,
            { timeRange(0, 1) }, editor.project->transcript, false };
        captions.session.preparationID = Uuid::random();

        editor.captions().closeTranscription();

        EXPECT_FALSE(editor.captions().transcriptGenerationTicket());
        EXPECT_EQ(captions.session.preparationID, std::nullopt);
        EXPECT_EQ(*captions.session.phase, generating ? Phase::cancelling : Phase::idle);
        if (generating) {
            EXPECT_TRUE(generation->stopRequested());
            EXPECT_EQ(generation->completion->cancellation, TranscriptGenerationCancellation::editorClosed);
        }
    }
}

}
