#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/core/EditorPendingEditError.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/model/captions/TranscriptError.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "app/model/tracks/CaptionOutputError.h"

#include <gtest/gtest.h>

namespace editorViewModelPendingEditsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Kind = EditorPendingEditRegistry::Kind;
using Reason = EditorPendingEditRegistry::Reason;

const std::vector<std::pair<const char*, Reason>> allReasons {
    { "undoRedo", Reason::undoRedo },
    { "save", Reason::save },
    { "export", Reason::export_ },
    { "close", Reason::close },
    { "command", Reason::command },
};

// A video editor with two clips, settled past its first turn.
struct PendingEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    PendingEditor()
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.clips = { clipOver(0, 6), clipOver(6, 12) };
        editor = surroundings.open(project);
        surroundings.executor.runUntilIdle();
    }

    void beginTrimDrag()
    {
        editor->timeline().setTrimSnapshot(editor->timeline().captureClipsSnapshot());
        editor->timeline().trimClipEnd(editor->project->clips.front().id, 4);
    }

    void beginAppearanceEdit()
    {
        editor->captions().transcriptSession().captionAppearanceBeforeEdit = editor->project->captionAppearance;
        editor->updateProject([](Project& changed) {
            changed.captionAppearance = CaptionAppearance(CaptionAppearance::Style::outline, 1.4, std::nullopt);
        });
    }
};

}

TEST(EditorViewModelPendingEdits, ATimingDragRefusesEveryReasonAndCommitsNothing)
{
    for (const auto& [name, reason] : allReasons) {
        SCOPED_TRACE(name);
        PendingEditor pending;
        auto& editor = *pending.editor;
        editor.look().setVolume(0.4);
        pending.beginTrimDrag();
        editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
        const bool canUndoBefore = editor.undoManager().canUndo();

        try {
            editor.requirePendingEdits(reason);
            ADD_FAILURE() << "no error";
        } catch (const EditorPendingEditError& error) {
            EXPECT_EQ(error.kind(), EditorPendingEditError::Kind::unfinishedEdit);
            EXPECT_EQ(error.message(), "Finish the current edit, then try again.");
        }

        EXPECT_TRUE(editor.timeline().trimSnapshot());
        EXPECT_TRUE(editor.hasPendingEditorSnapshotUndo());
        EXPECT_EQ(editor.undoManager().canUndo(), canUndoBefore);
    }
}

TEST(EditorViewModelPendingEdits, SavingDuringATimingDragCapturesNoRequest)
{
    PendingEditor pending;
    auto& editor = *pending.editor;
    pending.beginTrimDrag();
    editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random());
    const auto generation = editor.saving().dirtyGeneration();

    EXPECT_THROW(editor.captureProjectSaveRequestSnapshot(), EditorPendingEditError);

    EXPECT_TRUE(editor.timeline().trimSnapshot());
    EXPECT_EQ(editor.saving().dirtyGeneration(), generation);
}

TEST(EditorViewModelPendingEdits, SavingDuringATrimFilesTheTrimFirst)
{
    PendingEditor pending;
    auto& editor = *pending.editor;
    pending.beginTrimDrag();

    const ProjectSaveRequestSnapshot request = editor.captureProjectSaveRequestSnapshot();

    EXPECT_FALSE(editor.timeline().trimSnapshot());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Trim");
    EXPECT_EQ(request.document.project.clips.front().sourceEnd, 4);
    request.releaseBundleAssetReadLeases();
}

TEST(EditorViewModelPendingEdits, WithNothingPendingEveryCommitStillRuns)
{
    for (const auto& [name, reason] : allReasons) {
        SCOPED_TRACE(name);
        PendingEditor pending;
        auto& editor = *pending.editor;
        int fieldRequests = 0;
        const auto field = editor.pendingInputCommit()->requests().connect([&] { ++fieldRequests; });
        int compositionCommits = 0;
        editor.captions().transcriptSession().commitComposition = [&] {
            ++compositionCommits;
            return true;
        };

        EXPECT_NO_THROW(editor.requirePendingEdits(reason));

        EXPECT_EQ(fieldRequests, 1);
        EXPECT_EQ(compositionCommits, 1);
        EXPECT_FALSE(editor.pendingEditRegistry().lastFailure());
    }
}

TEST(EditorViewModelPendingEdits, EachKindSettlesItsEdit)
{
    PendingEditor pending;
    auto& editor = *pending.editor;
    int textCommits = 0;
    editor.annotations().commitAnnotationTextInput() = [&] {
        ++textCommits;
        editor.annotations().commitAnnotationTextInput() = nullptr;
    };
    pending.beginTrimDrag();
    editor.look().setVolume(0.4);
    editor.annotations().editCommitWorkItem() = pending.surroundings.executor.postAfter(5, [] { });
    const Uuid field = Uuid::random();
    editor.pendingInputCommit()->setPending(true, field);
    const auto committing = editor.pendingInputCommit()->requests().connect([&] { editor.pendingInputCommit()->setPending(false, field); });

    auto& registry = editor.pendingEditRegistry();
    for (const auto kind : { Kind::viewInputs, Kind::annotationText, Kind::trim, Kind::editorSnapshots, Kind::annotationProperties })
        EXPECT_TRUE(registry.hasPending(kind)) << static_cast<int>(kind);

    editor.requirePendingEdits(Reason::command);

    for (const auto kind : { Kind::viewInputs, Kind::annotationText, Kind::trim, Kind::editorSnapshots, Kind::annotationProperties })
        EXPECT_FALSE(registry.hasPending(kind)) << static_cast<int>(kind);
    EXPECT_EQ(textCommits, 1);
    // The setting change that waited for its timer is filed below the trim that ended after it.
    EXPECT_EQ(editor.undoManager().undoActionName(), "Trim");
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.undoManager().undoActionName(), "Volume");
}

TEST(EditorViewModelPendingEdits, UndoFilesAWaitingSettingChangeFirstAndUndoesIt)
{
    PendingEditor pending;
    auto& editor = *pending.editor;
    const double volume = editor.project->volume;
    editor.look().setVolume(0.4);

    ASSERT_TRUE(editor.performUndo());

    EXPECT_EQ(editor.project->volume, volume);
    EXPECT_FALSE(editor.hasPendingEditorSnapshotUndo());
    EXPECT_EQ(editor.undoManager().redoActionName(), "Volume");
}

TEST(EditorViewModelPendingEdits, PendingCaptionInput)
{
    struct Case {
        const char* name;
        std::function<void(PendingEditor&)> arrange;
        bool pending;
    };
    const std::vector<Case> cases {
        { "nothing", [](PendingEditor&) { }, false },
        { "marked text", [](PendingEditor& p) { p.editor->captions().transcriptSession().hasMarkedCaptionText = true; }, true },
        { "text edit",
            [](PendingEditor& p) {
                const auto document = helloWorldDocument();
                p.editor->captions().transcriptSession().captionTextEdit = CaptionTextEdit { p.editor->project->id, Uuid::random(), document, document };
            },
            true },
        { "draft",
            [](PendingEditor& p) {
                p.editor->captions().transcriptSession().captionDraft.set(
                    CaptionInsertionDraft { Uuid::random(), p.editor->project->id, Uuid::random(), timeRange(1, 2), "New" });
            },
            true },
        { "blank draft",
            [](PendingEditor& p) {
                p.editor->captions().transcriptSession().captionDraft.set(
                    CaptionInsertionDraft { Uuid::random(), p.editor->project->id, Uuid::random(), timeRange(1, 2), " " });
            },
            true },
        { "appearance edit back where it began",
            [](PendingEditor& p) { p.editor->captions().transcriptSession().captionAppearanceBeforeEdit = p.editor->project->captionAppearance; },
            false },
        { "appearance edit", [](PendingEditor& p) { p.beginAppearanceEdit(); }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PendingEditor pending;
        testCase.arrange(pending);
        EXPECT_EQ(pending.editor->pendingEditRegistry().hasPending(Kind::captionInput), testCase.pending);
    }
}

TEST(EditorViewModelPendingEdits, AnUnfinishedCaptionCompositionRefusesWithTheErrorOfTheAction)
{
    struct Case {
        const char* name;
        Reason reason;
        std::function<void(const Error&)> check;
    };
    const std::vector<Case> cases {
        { "save", Reason::save,
            [](const Error& error) {
                const auto* transcript = dynamic_cast<const TranscriptError*>(&error);
                ASSERT_TRUE(transcript);
                EXPECT_EQ(transcript->kind(), TranscriptError::Kind::invalidRecognition);
                EXPECT_EQ(error.message(), "Finish the current edit, then try again.");
            } },
        { "export", Reason::export_,
            [](const Error& error) {
                const auto* caption = dynamic_cast<const CaptionOutputError*>(&error);
                ASSERT_TRUE(caption);
                EXPECT_EQ(caption->kind(), CaptionOutputError::Kind::unfinishedCaptionEdit);
                EXPECT_EQ(error.message(), "Finish or correct the caption edit before exporting.");
            } },
        { "command", Reason::command,
            [](const Error& error) {
                EXPECT_TRUE(dynamic_cast<const EditorPendingEditError*>(&error));
                EXPECT_EQ(error.message(), "Finish the current edit, then try again.");
            } },
        { "close", Reason::close,
            [](const Error& error) { EXPECT_TRUE(dynamic_cast<const EditorPendingEditError*>(&error)); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PendingEditor pending;
        auto& editor = *pending.editor;
        auto& session = editor.captions().transcriptSession();
        session.hasMarkedCaptionText = true;
        pending.beginAppearanceEdit();
        pending.beginTrimDrag();
        std::optional<bool> finishingDuringCommit;
        session.commitComposition = [&] {
            finishingDuringCommit = session.isFinishingComposition;
            return false;
        };

        try {
            editor.requirePendingEdits(testCase.reason);
            ADD_FAILURE() << "no error";
        } catch (const Error& error) {
            testCase.check(error);
        }

        EXPECT_EQ(finishingDuringCommit, true);
        EXPECT_FALSE(session.isFinishingComposition);
        // Neither the appearance edit nor anything after the caption input was settled.
        EXPECT_TRUE(session.captionAppearanceBeforeEdit);
        EXPECT_TRUE(editor.timeline().trimSnapshot());
    }
}

TEST(EditorViewModelPendingEdits, SettlingCaptionInputFilesTheAppearanceEdit)
{
    PendingEditor pending;
    auto& editor = *pending.editor;
    const CaptionAppearance original = editor.project->captionAppearance;
    pending.beginAppearanceEdit();

    editor.requirePendingEdits(Reason::command);

    EXPECT_FALSE(editor.captions().transcriptSession().captionAppearanceBeforeEdit);
    EXPECT_EQ(editor.undoManager().undoActionName(), "Caption Appearance");
    ASSERT_TRUE(editor.performUndo());
    EXPECT_EQ(editor.project->captionAppearance, original);
}

// The draft belongs to a recognition the project does not hold, so it can be neither committed nor
// dropped silently: the save is refused and the draft stays for the user.
TEST(EditorViewModelPendingEdits, ACaptionDraftThatNoLongerFitsRefusesTheSave)
{
    PendingEditor pending;
    auto& editor = *pending.editor;
    editor.captions().transcriptSession().captionDraft.set(
        CaptionInsertionDraft { Uuid::random(), editor.project->id, Uuid::random(), timeRange(1, 2), "New" });
    pending.beginAppearanceEdit();

    EXPECT_THROW(editor.captureProjectSaveRequestSnapshot(), TranscriptError);

    EXPECT_TRUE(editor.captions().transcriptSession().captionDraft->has_value());
    EXPECT_TRUE(editor.captions().transcriptSession().captionAppearanceBeforeEdit);
}

}
