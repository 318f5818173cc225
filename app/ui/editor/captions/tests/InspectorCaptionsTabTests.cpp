#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "app/ui/editor/captions/InspectorCaptionGenerationSetup.h"
#include "app/ui/editor/captions/InspectorCaptionRow.h"
#include "app/ui/editor/captions/CaptionInputTextView.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroupHeader.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"
#include "app/ui/editor/captions/CaptionStatusStack.h"
#include "app/ui/editor/captions/InspectorCaptionsTab.h"
#include "app/ui/editor/captions/tests/CaptionsTabFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using namespace captions;

TEST_F(TabFixture, WithoutATranscriptTheSetupPanelShowsAndWithOneTheCaptionList)
{
    show(std::nullopt);
    EXPECT_EQ(tab->objectName(), "inspectorCaptions_root");
    EXPECT_EQ(tab->scrollArea().objectName(), "inspectorCaptions_scroll");
    EXPECT_FALSE(tab->showsList());
    EXPECT_TRUE(tab->generationSetup().isVisible());

    auto project = *editor->project;
    project.transcript = helloWorldDocument();
    editor->project.set(project);
    settle();
    ASSERT_TRUE(tab->showsList());
    EXPECT_FALSE(tab->generationSetup().isVisible());
    for (std::size_t index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(tab->row(captionID(index)));
        EXPECT_TRUE(row(index).isVisible());
        EXPECT_EQ(row(index).objectName().toStdString(), "inspectorCaptions_row_" + captionID(index).string());
        EXPECT_EQ(row(index).editor().text(), texts()[index]);
        EXPECT_TRUE(row(index).editor().fields().cue.has_value());
    }
    EXPECT_TRUE(tab->styleGroup().isVisible());
    EXPECT_TRUE(tab->styleGroup().isEnabled());
    saveCaptionsScreenshot(host, "tab-caption-list");

    session().phase.set(Phase::recognizing);
    settle();
    EXPECT_FALSE(tab->styleGroup().isEnabled()) << "no appearance changes while captions are generated";
    EXPECT_FALSE(row(0).editor().isEnabled()) << "rows are busy too";
    session().phase.set(Phase::idle);
    settle();
    EXPECT_TRUE(tab->styleGroup().isEnabled());
}

TEST_F(TabFixture, AClickOnARowSelectsItTypingWritesThroughAndLeavingCommits)
{
    show();
    QTest::mouseClick(&row(1), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    EXPECT_EQ(*session().selectedCaptionID, captionID(1));
    EXPECT_TRUE(field(1).hasFocus()) << "the click asked for text focus";
    EXPECT_TRUE(row(1).isTextFocused());
    QTest::keyClicks(&field(1), "!");
    settle();
    EXPECT_EQ(texts()[1], "world!");
    ASSERT_TRUE(tab->drafts().textDraft());
    EXPECT_EQ(tab->drafts().textDraft()->text, "world!");
    saveCaptionsScreenshot(host, "tab-typing");

    QTest::keyClick(&field(1), Qt::Key_Tab);
    settle();
    EXPECT_EQ(*session().selectedCaptionID, captionID(1)) << "Tab from the last caption goes nowhere in the list";
    QTest::keyClick(&field(1), Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(*session().selectedCaptionID, captionID(0));
    EXPECT_TRUE(field(0).hasFocus()) << "Shift-Tab moved the editing to the previous caption";

    tab->hide();
    settle();
    EXPECT_FALSE(editor->captions().hasPendingCaptionText()) << "leaving the tab files the typed text";
    EXPECT_EQ(editor->undoActionName(), "Caption Text");
}

TEST_F(TabFixture, ATextEditingRequestFocusesTheSelectedCaptionsField)
{
    show();
    const auto cues = editor->captions().makeTranscriptCaptionCues();
    editor->captions().editCaptionText(captionID(0), cues.front().id);
    settle();
    EXPECT_EQ(*session().selectedCaptionID, captionID(0));
    EXPECT_TRUE(field(0).hasFocus());
}

TEST_F(TabFixture, TheEndOfAGenerationPreparesTheSourcesOnlyWhenTheyWentStale)
{
    struct Case {
        const char* name;
        std::optional<std::string> message;
        bool sourceChanged;
        bool staleSources;
        int preparations;
    };
    const std::vector<Case> cases {
        { "a user cancel with current sources", std::nullopt, false, false, 0 },
        { "another error", std::string("The engine failed."), false, true, 0 },
        { "a project-changed stop", std::string("Stopped because the project changed."), true, true, 1 },
    };
    show(std::nullopt);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const int loads = sourceLoads;
        session().phase.set(Phase::recognizing);
        settle();
        if (testCase.staleSources)
            session().sourcesLoaded.set(false);
        session().stopCause = testCase.sourceChanged ? std::optional(TranscriptGenerationCancellation::sourceChanged) : std::nullopt;
        session().errorMessage.set(testCase.message);
        session().phase.set(Phase::idle);
        settle();
        EXPECT_EQ(sourceLoads - loads, testCase.preparations);
        EXPECT_EQ(*session().errorMessage, testCase.message) << "the notice stays";
        session().sourcesLoaded.set(true);
        session().errorMessage.set(std::nullopt);
        settle();
    }
}

TEST_F(TabFixture, TheReplacementConfirmationReplacesOnlyWhenTheDraftCommits)
{
    show(withPendingRecognition(helloWorldDocument()));
    const auto answer = [this](const char* button) {
        tab->confirmReplacement();
        settle();
        QMessageBox* box = tab->replacementConfirmation();
        EXPECT_TRUE(box);
        if (!box)
            return;
        EXPECT_EQ(box->text().toStdString(), "Replace edited captions?");
        EXPECT_EQ(box->informativeText().toStdString(), "You can undo this.");
        for (auto* candidate : box->buttons()) {
            if (candidate->text() == button)
                candidate->click();
        }
        settle();
        EXPECT_FALSE(tab->confirmsReplacement());
    };
    answer("Cancel");
    EXPECT_TRUE(transcript().pendingRecognition()) << "Cancel keeps the pending result";

    session().commitComposition = [] { return false; };
    answer("Replace");
    EXPECT_TRUE(transcript().pendingRecognition()) << "a refusing flush keeps it too";

    session().commitComposition = {};
    answer("Replace");
    EXPECT_FALSE(transcript().pendingRecognition());
    EXPECT_EQ(texts(), std::vector<std::string> { "Newer" });
    EXPECT_TRUE(tab->row(captionID(0))) << "the list follows the new recognition";
}

}
}

namespace kestrovane::test {
namespace {

TEST_F(TabFixture, ADraftBeingAddedHasItsOwnRowThatTypesIntoTheDraftAndIsAddedOnTab)
{
    show();
    editor->playback().currentTime().set(0.5);
    ASSERT_TRUE(std::holds_alternative<CaptionInsertionDraft>(editor->captions().beginCaptionDraft(0.5)));
    settle();
    const Uuid draftID = (*session().captionDraft)->id;
    ASSERT_EQ(tab->rowItems().size(), 3u);
    EXPECT_TRUE(tab->rowItems()[1].isInsertionDraft) << "after the caption starting at 0, before the one at 1";
    InspectorCaptionRow* insertion = tab->row(draftID);
    ASSERT_TRUE(insertion);
    EXPECT_EQ(insertion->objectName().toStdString(), "inspectorCaptions_row_" + draftID.string());
    EXPECT_TRUE(insertion->editor().fields().isSelected);
    EXPECT_FALSE(row(0).editor().fields().isSelected) << "only the insertion row is selected";
    EXPECT_TRUE(insertion->editor().textInput()->hasFocus()) << "the new row takes the text focus";
    EXPECT_FALSE(textHeaderHidden());
    saveCaptionsScreenshot(host, "tab-insertion-row");

    QTest::keyClicks(insertion->editor().textInput(), "Hi");
    settle();
    ASSERT_TRUE(*session().captionDraft);
    EXPECT_EQ((*session().captionDraft)->text, "Hi");
    QTest::keyClick(insertion->editor().textInput(), Qt::Key_Tab);
    settle();
    EXPECT_FALSE(*session().captionDraft) << "Tab added the typed caption first";
    ASSERT_EQ(transcript().captions().size(), 3u);
    EXPECT_EQ(texts()[1], "Hi");
    EXPECT_FALSE(tab->rowItems()[1].isInsertionDraft);
}

TEST_F(TabFixture, EscapeInTheInsertionRowCancelsTheDraft)
{
    show();
    ASSERT_TRUE(std::holds_alternative<CaptionInsertionDraft>(editor->captions().beginCaptionDraft(0.5)));
    settle();
    InspectorCaptionRow* insertion = tab->row((*session().captionDraft)->id);
    ASSERT_TRUE(insertion);
    QTest::keyClicks(insertion->editor().textInput(), "Gone");
    QTest::keyClick(insertion->editor().textInput(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(*session().captionDraft);
    EXPECT_EQ(transcript().captions().size(), 2u);
    EXPECT_EQ(tab->rowItems().size(), 2u);
}

TEST_F(TabFixture, ARowKeepsItsFocusedFieldWhenACaptionIsAddedAboveIt)
{
    show();
    QTest::mouseClick(&row(1), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    CaptionInputTextView* focused = &field(1);
    ASSERT_TRUE(focused->hasFocus());
    QTest::keyClicks(focused, "!");
    const int caret = focused->textCursor().position();
    auto project = *editor->project;
    project.transcript->deleteCaption(captionID(0));
    editor->project.set(project);
    settle();
    EXPECT_EQ(&field(0), focused) << "the same field widget";
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_EQ(focused->textCursor().position(), caret);
}

}
}

namespace kestrovane::test {
namespace {

TEST_F(TabFixture, ShowCaptionsChangesInOneStepUnlessPendingInputCannotFinish)
{
    show();
    const bool before = editor->project->captionsEnabled;
    EXPECT_EQ(tab->showCaptions().objectName(), "inspectorCaptions_show");
    EXPECT_EQ(tab->showCaptions().isOn(), before);

    editor->captions().setCaptionCompositionHandler(captionID(0), [] { return false; }, true);
    tab->showCaptions().toggle();
    settle();
    EXPECT_EQ(editor->project->captionsEnabled, before) << "the composition could not be finished";
    EXPECT_EQ(tab->showCaptions().isOn(), before) << "the switch shows the stored value";

    editor->captions().setCaptionCompositionHandler(captionID(0), {}, false);
    tab->showCaptions().toggle();
    settle();
    EXPECT_EQ(editor->project->captionsEnabled, !before);
    EXPECT_EQ(tab->showCaptions().isOn(), !before);
    EXPECT_EQ(editor->undoActionName(), "Captions");
    saveCaptionsScreenshot(host, "tab-header-and-status");
}

TEST_F(TabFixture, TheStatusCardFollowsTheSessionAndHidesWithNothingToSay)
{
    show();
    EXPECT_FALSE(tab->status().isVisibleTo(tab)) << "captions and no notices";
    session().subtitleExportMessage.set(std::string("Saved captions.srt"));
    settle();
    EXPECT_TRUE(tab->status().isVisibleTo(tab));
    EXPECT_EQ(tab->status().slots(), std::vector<CaptionStatusSlot> { CaptionStatusSlot::exportFeedback });
    session().phase.set(Phase::recognizing);
    settle();
    EXPECT_EQ(tab->status().slots(), (std::vector<CaptionStatusSlot> { CaptionStatusSlot::progress, CaptionStatusSlot::exportFeedback }));
    session().phase.set(Phase::idle);
    session().subtitleExportMessage.set(std::nullopt);
    settle();
    EXPECT_FALSE(tab->status().isVisibleTo(tab));
}

}
}

namespace kestrovane::test {
namespace {

// Playback runs on the display clock alone (no player reports), so only the tab's own tick can move
// the playing mark from "Hello" (0–1 s) to "world" (1–2 s).
TEST_F(TabFixture, ThePlayingMarkFollowsThePlayheadWhileTheEditorPlaysAndTheTabShows)
{
    show();
    auto& playback = editor->playback();
    playback.setPlaybackIntent(PlaybackIntent::playing);
    playback.anchorPlaybackDisplayClock(0.2, surroundings.clock.continuousNow(), true, 1.0);
    playback.isPlaying().set(true);
    settle();
    auto playingRows = [this] {
        std::vector<bool> playing;
        for (std::size_t index = 0; index < transcript().captions().size(); ++index)
            playing.push_back(row(index).editor().fields().isPlaying);
        return playing;
    };
    ASSERT_EQ(playingRows(), (std::vector<bool> { true, false }));

    struct Step {
        const char* name;
        std::function<void()> act;
        double advance;
        std::vector<bool> playing;
    };
    const std::vector<Step> steps {
        { "still inside Hello", [] {}, 0.5, { true, false } },
        { "into world", [] {}, 0.5, { false, true } },
        { "hidden: the mark stays where it was", [this] { tab->hide(); }, 1.0, { false, true } },
        { "shown again past the last caption", [this] { tab->show(); }, 0.0, { false, false } },
        { "stopped: nothing plays", [this, &playback] {
             playback.anchorPlaybackDisplayClock(0.5, surroundings.clock.continuousNow(), true, 1.0);
             playback.isPlaying().set(false);
         },
            0.2, { false, false } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        settle();
        surroundings.clock.advance(step.advance);
        surroundings.executor.runUntilIdle();
        EXPECT_EQ(playingRows(), step.playing);
    }
    EXPECT_FALSE(surroundings.executor.nextDeadline()) << "no tick is left waiting once playback stopped";
}

}
}
