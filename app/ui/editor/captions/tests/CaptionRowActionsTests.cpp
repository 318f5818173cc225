#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "app/ui/editor/captions/CaptionDraftController.h"
#include "app/ui/editor/captions/CaptionFocusController.h"
#include "app/ui/editor/captions/CaptionRowActions.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrovane::test {
namespace {

// The action table over the real editor of "Hello" (0–1 s) and "world" (1–2 s), with the tab's
// controllers and caret, the commands asked for and the refreshes asked for recorded.
struct RowActionsFixture : CaptionsFixture {
    CaptionDraftController drafts { *editor };
    CaptionFocusController focus { *editor, drafts };
    std::optional<CaptionCaretSnapshot> caret;
    std::vector<std::pair<Uuid, bool>> commandsAsked;
    std::optional<TranscriptCaptionCue::ID> shown;
    int changes = 0;
    CaptionRowActions actions { {
        .editor = *editor,
        .drafts = drafts,
        .focus = focus,
        .caret = caret,
        .commands = [this](const Uuid& id, bool isDraft) {
            commandsAsked.emplace_back(id, isDraft);
            return std::vector<InspectorCaptionAction> {};
        },
        .shownCue = [this](const Uuid&) { return shown; },
        .changed = [this] { ++changes; },
    } };

    RowActionsFixture()
    {
        auto project = *editor->project;
        project.transcript = helloWorldDocument();
        editor->project.set(project);
    }
    const TranscriptDocument& transcript() const { return *editor->project->transcript; }
    const TranscriptCaption& caption(std::size_t index) const { return transcript().captions().at(index); }
    InspectorCaptionSegmentEditor::Actions row(std::size_t index) const { return actions.captionRow(caption(index), transcript()); }
    CaptionCaretSnapshot caretIn(std::size_t index) const { return { caption(index).id, transcript().recognition().id(), caption(index).text, {} }; }
    std::optional<Uuid> caretOwner() const { return caret ? std::optional(caret->captionID) : std::nullopt; }
};

TEST_F(RowActionsFixture, ARowsInputReportsTouchOnlyItsOwnFocusRequestAndCaret)
{
    const Uuid hello = caption(0).id;
    struct Step {
        const char* name;
        std::function<void()> act;
        std::optional<Uuid> focusTarget;
        std::optional<Uuid> compositionOwner;
        std::optional<Uuid> caretOwner;
    };
    const std::vector<Step> steps {
        { "a request for Hello", [this] { focus.raiseFocusRequest(caption(0).id); }, hello, std::nullopt, std::nullopt },
        { "world reports its field: the request stays", [this] { row(1).onCompositionHandler([] { return true; }, false); }, hello, caption(1).id,
            std::nullopt },
        { "Hello reports its field: the request is served", [this] { row(0).onCompositionHandler([] { return true; }, false); }, std::nullopt, hello,
            std::nullopt },
        { "Hello's caret", [this] { row(0).onCaretChange(caretIn(0)); }, std::nullopt, hello, hello },
        { "world without a caret keeps Hello's", [this] { row(1).onCaretChange(std::nullopt); }, std::nullopt, hello, hello },
        { "world's caret replaces it", [this] { row(1).onCaretChange(caretIn(1)); }, std::nullopt, hello, caption(1).id },
        { "Hello without a caret keeps world's", [this] { row(0).onCaretChange(std::nullopt); }, std::nullopt, hello, caption(1).id },
        { "world without a caret clears it", [this] { row(1).onCaretChange(std::nullopt); }, std::nullopt, hello, std::nullopt },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(focus.textFocusCaptionID(), step.focusTarget);
        EXPECT_EQ(session().compositionCaptionID, step.compositionOwner);
        EXPECT_EQ(caretOwner(), step.caretOwner);
    }
}

TEST_F(RowActionsFixture, ACaptionRowSelectsAndFocusesWithTheCueItShowsAndCommitsWithTheFlushItIsGiven)
{
    const auto cues = editor->captions().makeTranscriptCaptionCues();
    ASSERT_EQ(cues.size(), 2u);
    shown = cues[1].id;
    focus.raiseFocusRequest(caption(0).id);
    EXPECT_TRUE(row(1).onSelect());
    EXPECT_EQ(*session().selectedCaptionID, caption(1).id);
    EXPECT_EQ(*session().selectedCueID, cues[1].id) << "the cue the row shows";
    EXPECT_EQ(focus.textFocusCaptionID(), std::nullopt) << "selecting clears the request";
    EXPECT_FALSE(row(1).onCancel) << "only the insertion row cancels";

    shown = cues[0].id;
    const auto before = focus.textFocusRequestID();
    row(0).onRequestTextFocus();
    EXPECT_EQ(*session().selectedCaptionID, caption(0).id);
    EXPECT_EQ(*session().selectedCueID, cues[0].id);
    EXPECT_EQ(focus.textFocusCaptionID(), std::optional(caption(0).id));
    EXPECT_EQ(focus.textFocusRequestID(), before + 1);

    const int changesBefore = changes;
    row(0).onTextChange("Hi");
    EXPECT_EQ(caption(0).text, "Hi") << "written through";
    EXPECT_EQ(actions.shownText(caption(0), transcript()), "Hi");
    EXPECT_EQ(changes, changesBefore + 1) << "the tab reads the editor again";
    // A composition that cannot finish refuses only a commit that flushes it.
    editor->captions().setCaptionCompositionHandler(caption(0).id, [] { return false; }, true);
    EXPECT_FALSE(row(0).onCommitText(true));
    EXPECT_TRUE(row(0).onCommitText(false));
    editor->captions().setCaptionCompositionHandler(caption(0).id, {}, false);

    row(1).actions();
    row(1).actions();
    EXPECT_EQ(commandsAsked, (std::vector<std::pair<Uuid, bool>> { { caption(1).id, false }, { caption(1).id, false } })) << "asked anew each time";
}

TEST_F(RowActionsFixture, TheInsertionRowTypesIntoTheDraftAddsItBeforeMovingOnAndCancelsIt)
{
    ASSERT_TRUE(std::holds_alternative<CaptionInsertionDraft>(editor->captions().beginCaptionDraft(0.5)));
    const Uuid id = (*session().captionDraft)->id;
    auto insertion = actions.insertionRow(id);

    const auto before = focus.textFocusRequestID();
    insertion.onRequestTextFocus();
    EXPECT_EQ(focus.textFocusCaptionID(), std::optional(id));
    EXPECT_EQ(focus.textFocusRequestID(), before + 1);
    EXPECT_TRUE(insertion.onSelect());
    EXPECT_EQ(focus.textFocusCaptionID(), std::nullopt) << "selecting the insertion row clears the request";
    insertion.onCompositionHandler([] { return true; }, false);
    insertion.onRequestTextFocus();
    EXPECT_EQ(focus.textFocusRequestID(), before + 1) << "its field already holds the input";

    insertion.onTextChange("Hi");
    EXPECT_EQ((*session().captionDraft)->text, "Hi");
    EXPECT_EQ(CaptionRowActions::shownText(id, *session().captionDraft), "Hi");
    EXPECT_EQ(CaptionRowActions::shownText(Uuid::random(), *session().captionDraft), "");
    insertion.actions();
    EXPECT_EQ(commandsAsked, (std::vector<std::pair<Uuid, bool>> { { id, true } }));

    // An open composition keeps the draft from being added: Tab keeps the focus in the row.
    editor->captions().setCaptionCompositionHandler(id, [] { return true; }, true);
    EXPECT_TRUE(insertion.onNavigate(1));
    EXPECT_TRUE(*session().captionDraft) << "not added";
    EXPECT_EQ(*session().errorMessage, std::optional<std::string>("Finish the current edit, then try again."));
    EXPECT_EQ(focus.textFocusCaptionID(), std::nullopt) << "no focus move";
    editor->captions().setCaptionCompositionHandler(id, {}, false);
    EXPECT_TRUE(insertion.onNavigate(1));
    EXPECT_FALSE(*session().captionDraft);
    ASSERT_EQ(transcript().captions().size(), 3u);
    EXPECT_EQ(caption(1).text, "Hi");
    EXPECT_EQ(*session().selectedCaptionID, caption(2).id) << "added, then on to the next caption";
    EXPECT_EQ(focus.textFocusCaptionID(), std::optional(caption(2).id));

    ASSERT_TRUE(std::holds_alternative<CaptionInsertionDraft>(editor->captions().beginCaptionDraft(1.5)));
    auto next = actions.insertionRow((*session().captionDraft)->id);
    ASSERT_TRUE(next.onCancel);
    next.onCancel();
    EXPECT_FALSE(*session().captionDraft);
    EXPECT_EQ(transcript().captions().size(), 3u);
}

}
}
