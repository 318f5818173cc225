#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/ui/editor/captions/CaptionCommands.h"
#include "app/ui/editor/captions/PendingCaptionsCard.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/Utilities/RowOrColumnLayout.h"
#include "app/ui/editor/captions/tests/CaptionsTabFixture.h"

#include <QAbstractButton>
#include <QFontMetrics>

#include <cmath>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using namespace captions;

TEST(CaretValidity, HoldsOnlyStrictlyInsideTheCaptionsCurrentTextAndRecognition)
{
    // "a", a thumbs-up with a skin tone (two code points, one character), "b": three characters.
    const std::string text = "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "b";
    const TranscriptDocument document = withCaptionText(helloWorldDocument(), 0, text);
    const Uuid id = document.captions()[0].id;
    const Uuid other = document.captions()[1].id;
    const Uuid recognition = document.recognition().id();
    struct Case {
        const char* name;
        CaptionCaretSnapshot snapshot;
        bool valid;
    };
    const std::vector<Case> cases {
        { "at the start", { id, recognition, text, { 0 } }, false },
        { "after the first character", { id, recognition, text, { 1 } }, true },
        { "after the emoji", { id, recognition, text, { 2 } }, true },
        { "at the end", { id, recognition, text, { 3 } }, false },
        { "past the end", { id, recognition, text, { 4 } }, false },
        { "negative", { id, recognition, text, { -1 } }, false },
        { "of another caption", { other, recognition, "world", { 2 } }, false },
        { "of an older recognition", { id, Uuid::random(), text, { 1 } }, false },
        { "of older text", { id, recognition, "Hello", { 1 } }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(isCaretSnapshotValid(testCase.snapshot, id, document), testCase.valid);
    }
    const Uuid missing = Uuid::random();
    EXPECT_FALSE(isCaretSnapshotValid({ missing, recognition, "", { 0 } }, missing, document)) << "a missing caption's text is empty";
}

struct CommandsFixture : TabFixture {
    CaptionCommands& commands() const { return tab->commands(); }
    std::vector<bool> enabled(std::size_t index) const
    {
        std::vector<bool> shown;
        for (const auto& action : commands().captionActions(captionID(index), false))
            shown.push_back(action.enabled);
        return shown;
    }
    InspectorCaptionAction action(std::size_t index, const std::string& suffix) const
    {
        for (auto& made : commands().captionActions(captionID(index), false)) {
            if (made.id.endsWith(QString::fromStdString("_" + suffix)))
                return made;
        }
        ADD_FAILURE() << suffix;
        return {};
    }
    // The options menu as it opens now: each item's enabled state by object name, in order.
    std::vector<std::pair<std::string, bool>> menuItems(bool mappingFailed = false, bool hasCues = true) const
    {
        QMenu menu;
        commands().textGroupMenu(menu, mappingFailed, hasCues);
        std::vector<std::pair<std::string, bool>> items;
        for (QAction* item : menu.actions())
            items.emplace_back(item->isSeparator() ? "—" : item->objectName().toStdString(), item->isEnabled());
        return items;
    }
    void trigger(const char* name, bool mappingFailed = false)
    {
        QMenu menu;
        commands().textGroupMenu(menu, mappingFailed, true);
        for (QAction* item : menu.actions()) {
            if (item->objectName() == name)
                item->trigger();
        }
        settle();
    }
    void setMarkedText(bool marked) { session().hasMarkedCaptionText = marked; }
};

TEST_F(CommandsFixture, RowActionsFollowTheGenerationPhaseAndTheMarkedText)
{
    show();
    const auto ids = commands().captionActions(captionID(0), false);
    ASSERT_EQ(ids.size(), 4u);
    const std::string prefix = "inspectorCaptions_row_" + captionID(0).string() + "_";
    EXPECT_EQ(ids[0].id.toStdString(), prefix + "splitAtCursor");
    EXPECT_EQ(ids[1].title.toStdString(), "Split at Playhead");
    EXPECT_EQ(ids[2].symbol, "arrow.triangle.merge");
    EXPECT_TRUE(ids[3].destructive);

    struct Case {
        Phase phase;
        bool marked;
        std::vector<bool> first;
        bool addCaption;
    };
    // Split at Cursor stays off: no caret was placed.
    const std::vector<Case> cases {
        { Phase::idle, false, { false, true, true, true }, true },
        { Phase::loadingAudio, false, { false, true, true, true }, true },
        { Phase::preparing, false, { false, false, false, false }, false },
        { Phase::recognizing, false, { false, false, false, false }, false },
        { Phase::cancelling, false, { false, false, false, false }, false },
        { Phase::idle, true, { false, false, false, false }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(int(testCase.phase));
        SCOPED_TRACE(testCase.marked);
        session().phase.set(testCase.phase);
        setMarkedText(testCase.marked);
        EXPECT_EQ(enabled(0), testCase.first);
        EXPECT_EQ(menuItems().front().second, testCase.addCaption);
        const auto draft = commands().captionActions(captionID(0), true);
        ASSERT_EQ(draft.size(), 1u);
        EXPECT_EQ(draft[0].title.toStdString(), "Cancel");
        EXPECT_TRUE(draft[0].enabled) << "a draft can always be cancelled";
    }
    session().phase.set(Phase::idle);
    setMarkedText(false);
    EXPECT_EQ(enabled(1), (std::vector<bool> { false, true, false, true })) << "the last caption merges with nothing";
}

TEST_F(CommandsFixture, ASplitAtTheCaretClearsItAndAFailureShowsTheModelsMessageUntilTheNextSuccess)
{
    show();
    QTest::mouseClick(&row(0), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    QTextCursor cursor = field(0).textCursor();
    cursor.setPosition(2);
    field(0).setTextCursor(cursor);
    settle();
    ASSERT_TRUE(action(0, "splitAtCursor").enabled);
    const auto placed = tab->caretSnapshot();
    action(0, "splitAtCursor").perform();
    EXPECT_FALSE(tab->caretSnapshot()) << "the caret is spent";
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string> { "He", "llo", "world" }));
    EXPECT_NE(tab->caretSnapshot(), placed);
    EXPECT_FALSE(action(0, "splitAtCursor").enabled) << "the caret the field reports now is at the end of \"He\"";

    // A menu opened before the caption went: its delete finds nothing and writes nothing.
    const auto stale = action(1, "delete");
    commands().runCaptionAction(CaptionOperation { CaptionOperation::Delete { captionID(1) } });
    settle();
    const auto before = texts();
    stale.perform();
    settle();
    EXPECT_EQ(texts(), before);
    ASSERT_TRUE(*session().errorMessage);
    EXPECT_EQ(**session().errorMessage, "This caption changed. Select it and try again.");
    EXPECT_EQ(session().captionOperationErrorMessage, *session().errorMessage);

    action(0, "mergeNext").perform();
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string> { "He world" }));
    EXPECT_FALSE(*session().errorMessage) << "the next success withdraws the message";
}

TEST_F(CommandsFixture, AddCaptionOpensADraftAtThePlayheadAndAsksToTypeInIt)
{
    show();
    editor->playback().seek(30);
    settle();
    commands().addCaptionAtPlayhead();
    ASSERT_TRUE(*session().captionDraft);
    const Uuid draft = (*session().captionDraft)->id;
    EXPECT_EQ(tab->focus().textFocusCaptionID(), draft);
    settle();
    ASSERT_TRUE(tab->row(draft));
    EXPECT_TRUE(tab->row(draft)->editor().textInput()->hasFocus()) << "typing goes into the new caption";
    EXPECT_FALSE(*session().errorMessage);

    commands().captionActions((*session().captionDraft)->id, true).front().perform();
    session().phase.set(Phase::recognizing);
    commands().addCaptionAtPlayhead();
    settle();
    EXPECT_FALSE(*session().captionDraft);
    ASSERT_TRUE(*session().errorMessage);
    EXPECT_EQ(**session().errorMessage, "Wait for caption generation to finish.");
}

TEST_F(CommandsFixture, TheOptionsMenuOffersItsEntriesInOrderAndCommitsFirst)
{
    show(withPendingRecognition(helloWorldDocument()));
    using Items = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(menuItems(), (Items { { "inspectorCaptions_add", true }, { "—", true }, { "inspectorCaptions_recognitionSettings", true },
                               { "inspectorCaptions_regenerate", false }, { "—", true }, { "inspectorCaptions_exportSRT", true } }));
    EXPECT_FALSE(menuItems(true)[0].second) << "no captions can be added over a failed mapping";
    EXPECT_FALSE(menuItems(true)[5].second);
    EXPECT_FALSE(menuItems(false, false)[5].second) << "nothing to export without cues";
    session().phase.set(Phase::loadingAudio);
    EXPECT_FALSE(menuItems()[2].second) << "settings wait for the session to be idle";
    EXPECT_FALSE(menuItems()[5].second);
    session().phase.set(Phase::idle);

    session().commitComposition = [] { return false; };
    trigger("inspectorCaptions_recognitionSettings");
    EXPECT_TRUE(openedTabs.empty()) << "a refused commit opens nothing";
    session().commitComposition = {};
    trigger("inspectorCaptions_recognitionSettings");
    EXPECT_EQ(openedTabs.size(), 1u);
}

}
}

namespace kestrovane::test {
namespace {

using namespace captions;

struct PendingFixture : TabFixture {
    PendingCaptionsCard* card() const { return tab->findChild<PendingCaptionsCard*>("inspectorCaptions_pending"); }
};

TEST_F(PendingFixture, UseNewWithoutEditsPutsTheNewCaptionsInPlaceAsOneStep)
{
    show(withPendingRecognition(helloWorldDocument()));
    ASSERT_TRUE(card());
    EXPECT_TRUE(card()->isVisible());
    EXPECT_TRUE(card()->choices().isEnabled());
    EXPECT_EQ(card()->keepCurrentButton().text().toStdString(), "Keep Current");
    EXPECT_EQ(card()->findChild<QLabel*>("inspectorCaptions_pendingTitle")->text().toStdString(), "New captions ready.");
    ASSERT_FALSE(editor->undoManager().canUndo());
    QTest::mouseClick(&card()->useNewButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(tab->confirmsReplacement()) << "nothing was edited: nothing to ask";
    EXPECT_FALSE(transcript().pendingRecognition());
    EXPECT_EQ(texts(), std::vector<std::string> { "Newer" });
    ASSERT_TRUE(editor->undoManager().canUndo());
    EXPECT_EQ(editor->undoManager().undoActionName(), "Captions");
    EXPECT_FALSE(card()) << "the card goes with the pending result";
}

TEST_F(PendingFixture, UseNewOverEditedCaptionsAsksAndCancelKeepsTheCard)
{
    show(withPendingRecognition(withCaptionText(helloWorldDocument(), 0, "Hi")));
    ASSERT_TRUE(transcript().hasManualEdits());
    ASSERT_TRUE(card());
    QTest::mouseClick(&card()->useNewButton(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(tab->confirmsReplacement());
    EXPECT_TRUE(transcript().pendingRecognition()) << "only the confirmation replaces";
    for (auto* button : tab->replacementConfirmation()->buttons()) {
        if (button->text() == "Cancel")
            button->click();
    }
    settle();
    EXPECT_TRUE(transcript().pendingRecognition());
    EXPECT_TRUE(card());
    EXPECT_EQ(texts()[0], "Hi");
}

TEST_F(PendingFixture, KeepCurrentDropsTheResultAndGenerateAgainWaitsForTheChoice)
{
    show(withPendingRecognition(helloWorldDocument()));
    // Commands that may generate whenever the result allows.
    std::optional<CaptionCaretSnapshot> caret;
    const CaptionCommands generating({ .editor = editor, .drafts = tab->drafts(), .focus = tab->focus(), .caret = caret, .external = {},
        .canGenerate = [] { return true; }, .confirmReplacement = {} });
    const auto regenerateEnabled = [&generating] {
        QMenu menu;
        generating.textGroupMenu(menu, false, true);
        return menu.findChild<QAction*>("inspectorCaptions_regenerate")->isEnabled();
    };
    EXPECT_FALSE(regenerateEnabled()) << "a result is waiting";

    session().phase.set(Phase::loadingAudio);
    settle();
    ASSERT_TRUE(card());
    EXPECT_FALSE(card()->choices().isEnabled()) << "the choice waits for the session";
    EXPECT_TRUE(tab->commands().captionActions(captionID(0), false).back().enabled) << "while the rows stay editable";
    session().phase.set(Phase::idle);
    settle();
    ASSERT_TRUE(card()->choices().isEnabled());
    QTest::mouseClick(&card()->keepCurrentButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(transcript().pendingRecognition());
    EXPECT_EQ(texts(), (std::vector<std::string> { "Hello", "world" }));
    EXPECT_TRUE(regenerateEnabled()) << "the choice is made";
}

TEST_F(CaptionsFixture, ThePendingChoicesStackWhenTheyDoNotFitSideBySide)
{
    QWidget wide;
    KestrovaneAppearance::hostingView(&wide);
    auto* shown = new PendingCaptionsCard({}, false, true, &wide);
    for (const int width : { 300, 150 }) {
        SCOPED_TRACE(width);
        shown->setFixedWidth(width);
        shown->setFixedHeight(shown->heightForWidth(width) > 0 ? shown->heightForWidth(width) : shown->sizeHint().height());
        wide.resize(width + 20, shown->height() + 20);
        shown->move(10, 10);
        wide.show();
        settle();
        const bool row = width == 300;
        EXPECT_EQ(shown->choiceLayout().isRow(), row);
        const QRect keep = shown->keepCurrentButton().geometry();
        const QRect useNew = shown->useNewButton().geometry();
        if (row) {
            EXPECT_EQ(keep.top(), useNew.top());
            EXPECT_EQ(useNew.left() - keep.right() - 1, PendingCaptionsCard::buttonSpacing);
            EXPECT_LE(std::abs(keep.width() - useNew.width()), 1) << "the two share the width";
        } else {
            EXPECT_EQ(keep.left(), useNew.left());
            EXPECT_GT(useNew.top(), keep.bottom());
        }
        saveCaptionsScreenshot(wide, row ? "pending-card-row" : "pending-card-column");
    }
}

// Between the width of the full labels and the width that stacks the choices, the labels shrink (to
// 85 % at most) and stay whole.
TEST_F(CaptionsFixture, ThePendingChoiceLabelsShrinkBeforeTheChoicesStack)
{
    QWidget wide;
    KestrovaneAppearance::hostingView(&wide);
    auto* shown = new PendingCaptionsCard({}, false, true, &wide);
    wide.show();
    const std::vector<DSButton*> choices { &shown->keepCurrentButton(), &shown->useNewButton() };
    auto layAt = [&](int width) {
        shown->setFixedWidth(width);
        shown->setFixedHeight(shown->heightForWidth(width) > 0 ? shown->heightForWidth(width) : shown->sizeHint().height());
        wide.resize(width + 20, shown->height() + 20);
        settle();
        return shown->choiceLayout().isRow();
    };
    auto advance = [](const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); };
    int narrowestRow = 0;
    for (int width = 320; width > 60 && layAt(width); --width)
        narrowestRow = width;
    ASSERT_GT(narrowestRow, 0);
    EXPECT_FALSE(layAt(narrowestRow - 1)) << "one point narrower stacks";

    struct Case {
        const char* name;
        int width;
        bool shrunk;
    };
    const std::vector<Case> cases { { "wide: full labels", 320, false }, { "narrowest row: shrunk labels", narrowestRow, true } };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(layAt(test.width));
        bool anyShrunk = false;
        for (DSButton* choice : choices) {
            SCOPED_TRACE(choice->text().toStdString());
            EXPECT_LT(choice->minimumSizeHint().width(), choice->sizeHint().width());
            const auto label = choice->shownLabel();
            EXPECT_EQ(label.text, choice->text()) << "never shortened while the row holds";
            const int full = advance(choice->labelFont(), choice->text());
            const int drawn = advance(label.font, label.text);
            EXPECT_GE(drawn, int(std::floor(PendingCaptionsCard::choiceLabelMinimumScale * full)) - 2) << "no smaller than 85 %";
            anyShrunk = anyShrunk || drawn < full;
        }
        EXPECT_EQ(anyShrunk, test.shrunk);
    }
    saveCaptionsScreenshot(wide, "pending-card-shrunk");
}

}
}
