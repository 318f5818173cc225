#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/ui/editor/captions/CaptionDraftController.h"
#include "app/ui/editor/captions/CaptionFocusController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using Draft = CaptionDraftController::TextDraft;

// The tab's draft and focus state over an editor whose transcript reads "Hello" and "world".
struct DraftFixture : CaptionEditor {
    CaptionDraftController drafts { *editor };
    CaptionFocusController focus { *editor, drafts };

    void selectAndSync(std::optional<Uuid> id)
    {
        select(id);
        drafts.synchronizeSelectedDraft();
    }
    // Types into the selected caption's field while the editor takes no caption text (as while captions
    // are generated): the draft holds typing the document does not.
    void type(std::string text)
    {
        ASSERT_TRUE(drafts.textDraft());
        const auto& caption = transcript().caption(drafts.textDraft()->captionID);
        auto binding = drafts.textBinding(caption, transcript());
        session.phase.set(TranscriptEditorSession::Phase::recognizing);
        binding.write(text);
        session.phase.set(TranscriptEditorSession::Phase::idle);
        ASSERT_EQ(drafts.textDraft()->text, text);
    }
    std::vector<std::string> undoNames() const
    {
        std::vector<std::string> names;
        if (editor->undoManager().canUndo())
            names.push_back(editor->undoManager().undoActionName());
        return names;
    }
};

TEST(CaptionDraftControllerTest, TheDraftFollowsTheSelection)
{
    DraftFixture fixture;
    fixture.selectAndSync(fixture.captionID(0));
    ASSERT_TRUE(fixture.drafts.textDraft());
    EXPECT_EQ(*fixture.drafts.textDraft(), (Draft { fixture.captionID(0), fixture.recognitionID(), "Hello", "Hello" }));

    fixture.type("Hello there");
    fixture.selectAndSync(fixture.captionID(0));
    EXPECT_EQ(fixture.drafts.textDraft()->text, "Hello there") << "reselecting keeps typed text";

    fixture.selectAndSync(fixture.captionID(1));
    EXPECT_EQ(fixture.texts(), (std::vector<std::string> { "Hello there", "world" })) << "the previous caption's typing is committed";
    EXPECT_EQ(*fixture.drafts.textDraft(), (Draft { fixture.captionID(1), fixture.recognitionID(), "world", "world" }));

    fixture.type("worlds");
    fixture.selectAndSync(std::nullopt);
    EXPECT_FALSE(fixture.drafts.textDraft());
    EXPECT_EQ(fixture.texts(), (std::vector<std::string> { "Hello there", "worlds" })) << "deselecting commits and clears";

    fixture.selectAndSync(Uuid::random());
    EXPECT_FALSE(fixture.drafts.textDraft()) << "a caption missing from the document has no draft";
}

TEST(CaptionDraftControllerTest, CommitsHonourTheirFilters)
{
    DraftFixture fixture;
    fixture.selectAndSync(fixture.captionID(0));
    fixture.type("Hi");
    EXPECT_TRUE(fixture.drafts.commitTextDraft(fixture.captionID(1), std::nullopt, true));
    EXPECT_TRUE(fixture.drafts.commitTextDraft(std::nullopt, Uuid::random(), true));
    EXPECT_EQ(fixture.texts()[0], "Hello") << "another caption or recognition: nothing written";

    fixture.session.commitComposition = [] { return false; };
    EXPECT_FALSE(fixture.drafts.commitTextDraft(std::nullopt, std::nullopt, true));
    EXPECT_EQ(fixture.drafts.textDraft()->text, "Hi") << "a refusing composition leaves the draft";
    EXPECT_EQ(fixture.texts()[0], "Hello");

    fixture.session.commitComposition = {};
    EXPECT_TRUE(fixture.drafts.commitTextDraft(fixture.captionID(0), fixture.recognitionID(), true));
    EXPECT_EQ(fixture.texts()[0], "Hi");
    EXPECT_TRUE(fixture.drafts.textDraft()->isUnchanged()) << "the stored text is now the draft's";
    EXPECT_EQ(fixture.undoNames(), std::vector<std::string> { "Caption Text" });
}

TEST(CaptionDraftControllerTest, AnUnchangedCommitWritesNothing)
{
    DraftFixture fixture;
    fixture.selectAndSync(fixture.captionID(0));
    EXPECT_TRUE(fixture.drafts.commitTextDraft(std::nullopt, std::nullopt, false));
    EXPECT_FALSE(fixture.editor->undoManager().canUndo());
    EXPECT_EQ(fixture.texts()[0], "Hello");
}

TEST(CaptionDraftControllerTest, ADraftOfAReplacedRecognitionIsDiscarded)
{
    DraftFixture fixture;
    fixture.selectAndSync(fixture.captionID(0));
    fixture.type("Typed before");
    auto project = *fixture.editor->project;
    project.transcript = documentOf({ testSegment("New words", 0, 1.5) });
    fixture.editor->project.set(project);
    EXPECT_TRUE(fixture.drafts.commitTextDraft(std::nullopt, std::nullopt, false));
    EXPECT_FALSE(fixture.drafts.textDraft());
    EXPECT_EQ(fixture.texts(), std::vector<std::string> { "New words" });
}

TEST(CaptionDraftControllerTest, UndoRefreshesAnUnchangedDraftAndKeepsATypedOne)
{
    DraftFixture fixture;
    auto binding = fixture.drafts.textBinding(fixture.transcript().captions()[0], fixture.transcript());
    fixture.selectAndSync(fixture.captionID(0));
    binding.write("Hello!");
    EXPECT_EQ(fixture.texts()[0], "Hello!") << "the binding writes through";
    EXPECT_EQ(binding.read(), "Hello!");
    EXPECT_TRUE(fixture.drafts.commitTextDraft(std::nullopt, std::nullopt, true));
    fixture.editor->undoManager().undo();
    fixture.drafts.refreshUnchangedDraft();
    EXPECT_EQ(fixture.texts()[0], "Hello");
    EXPECT_EQ(fixture.drafts.textDraft()->text, "Hello") << "an unchanged draft follows the document";

    fixture.type("Typed");
    auto project = *fixture.editor->project;
    project.transcript = withCaptionText(*project.transcript, 0, "Changed underneath");
    fixture.editor->project.set(project);
    fixture.drafts.refreshUnchangedDraft();
    EXPECT_EQ(fixture.drafts.textDraft()->text, "Typed") << "typed text is never overwritten";
}

TEST(CaptionDraftControllerTest, BindingsOfOtherRowsWriteTheDocumentAndOldOnesAreIgnored)
{
    DraftFixture fixture;
    fixture.selectAndSync(fixture.captionID(0));
    auto other = fixture.drafts.textBinding(fixture.transcript().captions()[1], fixture.transcript());
    other.write("planet");
    EXPECT_EQ(fixture.texts()[1], "planet");
    EXPECT_EQ(fixture.drafts.textDraft()->captionID, fixture.captionID(0)) << "no draft for another row";

    auto project = *fixture.editor->project;
    project.transcript = documentOf({ testSegment("Fresh", 0, 1.5) });
    fixture.editor->project.set(project);
    other.write("stale");
    EXPECT_EQ(fixture.texts(), std::vector<std::string> { "Fresh" }) << "a write for an older recognition is ignored";
}

TEST(CaptionDraftControllerTest, ARefusedCommitRestoresTheDocumentText)
{
    DraftFixture fixture;
    fixture.selectAndSync(fixture.captionID(0));
    fixture.type("Refused");
    // While captions are generated the editor refuses caption text.
    fixture.session.phase.set(TranscriptEditorSession::Phase::recognizing);
    EXPECT_TRUE(fixture.drafts.commitTextDraft(std::nullopt, std::nullopt, false));
    EXPECT_EQ(fixture.texts()[0], "Hello");
    EXPECT_EQ(fixture.drafts.textDraft()->text, "Hello");
    fixture.session.phase.set(TranscriptEditorSession::Phase::idle);
}

TEST(CaptionFocusControllerTest, SelectingAndMovingTheFocus)
{
    DraftFixture fixture;
    EXPECT_TRUE(fixture.focus.selectRow(fixture.captionID(0), std::nullopt));
    const auto seeks = fixture.selectionRequests();
    fixture.type("Hello you");
    EXPECT_TRUE(fixture.focus.selectRow(fixture.captionID(0), std::nullopt));
    EXPECT_EQ(fixture.selectionRequests(), seeks) << "the selected row: no commit, no seek";
    EXPECT_EQ(fixture.texts()[0], "Hello");

    const auto reveals = fixture.revealRequests();
    EXPECT_FALSE(fixture.focus.moveTextFocus(fixture.captionID(0), -1)) << "no wrap-around";
    EXPECT_TRUE(fixture.focus.moveTextFocus(fixture.captionID(0), 1));
    EXPECT_EQ(fixture.texts()[0], "Hello you") << "moving commits";
    EXPECT_EQ(*fixture.session.selectedCaptionID, fixture.captionID(1));
    EXPECT_EQ(fixture.revealRequests(), reveals + 1) << "a move asks the inspector to reveal";
    EXPECT_EQ(fixture.focus.textFocusCaptionID(), fixture.captionID(1));
    EXPECT_EQ(fixture.focus.textFocusRequestID(), 1);
    EXPECT_FALSE(fixture.focus.moveTextFocus(fixture.captionID(1), 1));
    EXPECT_FALSE(fixture.focus.moveTextFocus(Uuid::random(), 1)) << "a stale id";

    fixture.focus.requestTextFocus(fixture.captionID(1), std::nullopt);
    EXPECT_EQ(fixture.focus.textFocusRequestID(), 2) << "a repeated request is raised again";
    EXPECT_EQ(fixture.revealRequests(), reveals + 1) << "a click asks for no reveal";

    fixture.session.phase.set(TranscriptEditorSession::Phase::recognizing);
    EXPECT_FALSE(fixture.focus.moveTextFocus(fixture.captionID(0), 1));
    fixture.focus.requestTextFocus(fixture.captionID(0), std::nullopt);
    EXPECT_EQ(fixture.focus.textFocusRequestID(), 2) << "nothing while generating";
    fixture.session.phase.set(TranscriptEditorSession::Phase::idle);

    fixture.session.commitComposition = [] { return false; };
    EXPECT_FALSE(fixture.focus.selectRow(fixture.captionID(0), std::nullopt));
    EXPECT_EQ(*fixture.session.selectedCaptionID, fixture.captionID(1)) << "a refusing composition keeps the selection";
    fixture.session.commitComposition = {};
}

}
}
