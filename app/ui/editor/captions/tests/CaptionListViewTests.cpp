#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/CaptionEditorTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"
#include "app/ui/editor/captions/CaptionInputTextView.h"
#include "app/ui/editor/captions/CaptionListView.h"
#include "app/ui/editor/captions/CaptionStatusStack.h"
#include "app/ui/editor/captions/InspectorCaptionRow.h"
#include "app/ui/editor/captions/InspectorCaptionsTab.h"
#include "app/ui/editor/captions/tests/CaptionsTabFixture.h"
#include "app/ui/kit/DesignSystem/Components/InspectorMoreMenu.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroupHeader.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

using namespace captions;

// Captions of a tenth of a second each from 1 s on, "c0", "c1", ...
TranscriptDocument manyCaptions(int count)
{
    std::vector<TranscriptSegment> segments;
    for (int index = 0; index < count; ++index)
        segments.push_back(testSegment("c" + std::to_string(index), 1 + index * 0.1, 1.1 + index * 0.1));
    return documentOf(segments);
}

TEST_F(TabFixture, AnEmptyTranscriptShowsOnlyTheHeaderAndTheTextGroup)
{
    auto empty = helloWorldDocument();
    while (!empty.captions().empty())
        empty.deleteCaption(empty.captions().front().id);
    show(empty);
    CaptionListView& list = tab->list();
    ASSERT_TRUE(tab->showsList());
    EXPECT_TRUE(tab->rowItems().empty());
    EXPECT_TRUE(list.findChildren<QWidget*>(QRegularExpression("^inspectorCaptions_row_[0-9A-F-]+$")).empty());

    QWidget& header = list.header();
    EXPECT_EQ(header.objectName(), "inspectorCaptions_header");
    EXPECT_TRUE(header.isAncestorOf(&tab->showCaptions()));
    EXPECT_TRUE(header.isAncestorOf(&tab->styleGroup()));
    QAccessibleInterface* container = QAccessible::queryAccessibleInterface(&header);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->role(), QAccessible::Grouping);
    EXPECT_EQ(container->childCount(), 2) << "the Captions and Style groups stay reachable inside it";

    QWidget& text = list.textGroup();
    EXPECT_TRUE(text.isAncestorOf(&tab->textHeader()));
    EXPECT_TRUE(text.isAncestorOf(&tab->status()));
    EXPECT_EQ(tab->status().slots(), std::vector<CaptionStatusSlot> { CaptionStatusSlot::noCaptions });
    EXPECT_EQ(text.geometry().top(), header.geometry().bottom() + 1);
    EXPECT_EQ(tab->textHeader().geometry().top(), CaptionListView::textGroupTop);
}

TEST_F(TabFixture, TheListKeepsEveryStayingRowAndItsFocusedFieldAndDropsAFocusedRowThatGoes)
{
    show(manyCaptions(300));
    const std::size_t focusedIndex = 150;
    QTest::mouseClick(&row(focusedIndex), Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    CaptionInputTextView* focused = &field(focusedIndex);
    ASSERT_TRUE(focused->hasFocus());
    QTest::keyClicks(focused, "!");
    const int caret = focused->textCursor().position();
    std::vector<InspectorCaptionRow*> before;
    for (std::size_t index = 0; index < transcript().captions().size(); ++index)
        before.push_back(&row(index));

    auto project = *editor->project;
    const Uuid added = project.transcript->addCaption("First", timeRange(0, 0.5), Uuid::random());
    editor->project.set(project);
    settle();
    ASSERT_EQ(tab->rowItems().size(), 301u);
    EXPECT_EQ(tab->rowItems().front().id, added);
    for (std::size_t index = 0; index < before.size(); ++index) {
        if (&row(index + 1) != before[index])
            ADD_FAILURE() << "row " << index << " was rebuilt";
    }
    EXPECT_EQ(&field(focusedIndex + 1), focused);
    EXPECT_TRUE(focused->hasFocus());
    EXPECT_EQ(focused->textCursor().position(), caret);
    // Laid out in the list's order, 8 points apart.
    EXPECT_EQ(row(1).geometry().top(), row(0).geometry().bottom() + 1 + CaptionListView::rowBottom);

    // A notice shows: the list scrolls so that the Text group is at the top.
    tab->scrollArea().verticalScrollBar()->setValue(tab->scrollArea().verticalScrollBar()->maximum());
    session().errorMessage.set(std::string("The engine failed."));
    settle();
    EXPECT_EQ(tab->scrollArea().verticalScrollBar()->value(), tab->list().textGroup().mapTo(tab->scrollArea().widget(), QPoint()).y());

    project = *editor->project;
    project.transcript->deleteCaption(captionID(focusedIndex + 1));
    editor->project.set(project);
    settle();
    EXPECT_EQ(tab->rowItems().size(), 300u);
    EXPECT_FALSE(tab->findChildren<CaptionInputTextView*>().contains(QApplication::focusWidget())) << "no caption field holds the focus";
}

// The screenshot shows "Hello", the insertion row selected below it and "world" marked as playing.
TEST_F(TabFixture, TheInsertionRowIsTheOnlySelectedRowWhileAnotherRowPlays)
{
    show();
    session().selectedCaptionID.set(captionID(1));
    // Playing finishes a caption being typed: the draft opens once playback runs.
    auto& playback = editor->playback();
    playback.setPlaybackIntent(PlaybackIntent::playing);
    playback.anchorPlaybackDisplayClock(1.5, surroundings.clock.continuousNow(), true, 1.0);
    playback.isPlaying().set(true);
    settle();
    ASSERT_TRUE(std::holds_alternative<CaptionInsertionDraft>(editor->captions().beginCaptionDraft(0.5)));
    settle();
    const Uuid draftID = (*session().captionDraft)->id;
    struct Expected {
        Uuid id;
        bool selected;
        bool playing;
    };
    const std::vector<Expected> rows { { captionID(0), false, false }, { draftID, true, false }, { captionID(1), false, true } };
    ASSERT_EQ(tab->rowItems().size(), rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(tab->rowItems()[index].id, rows[index].id);
        const auto& fields = tab->row(rows[index].id)->fields().editor;
        EXPECT_EQ(fields.isSelected, rows[index].selected);
        EXPECT_EQ(fields.isPlaying, rows[index].playing);
    }
    saveCaptionsScreenshot(host, "tab-selected-playing-insertion");

    // Clicking the insertion row while its field holds the input asks for nothing more.
    InspectorCaptionRow* insertion = tab->row(draftID);
    ASSERT_TRUE(insertion->editor().textInput()->hasFocus());
    const auto request = insertion->fields().editor.focusRequestID;
    QTest::mouseClick(insertion, Qt::LeftButton, {}, QPoint(4, 4));
    settle();
    EXPECT_EQ(insertion->fields().editor.focusRequestID, request);
    EXPECT_FALSE(insertion->fields().editor.isFocusHandoffPending);

    // An open composition keeps the typed caption from being added: Tab leaves the focus where it is.
    QTest::keyClicks(insertion->editor().textInput(), "Hi");
    editor->captions().setCaptionCompositionHandler(draftID, [] { return true; }, true);
    QTest::keyClick(insertion->editor().textInput(), Qt::Key_Tab);
    settle();
    EXPECT_TRUE(*session().captionDraft);
    EXPECT_EQ(tab->row(draftID), insertion);
    EXPECT_TRUE(insertion->editor().textInput()->hasFocus());
    editor->captions().setCaptionCompositionHandler(draftID, {}, false);

    // Its options menu opens over the typing, which goes on, and offers only Cancel.
    InspectorMoreMenu* options = insertion->editor().optionsMenu();
    QTest::mouseClick(options, Qt::LeftButton);
    settle();
    ASSERT_TRUE(*session().captionDraft) << "opening the menu added nothing";
    EXPECT_EQ((*session().captionDraft)->text, "Hi");
    const auto items = options->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.front()->text().toStdString(), "Cancel");
    items.front()->trigger();
    options->menu()->close();
    settle();
    EXPECT_FALSE(*session().captionDraft);
    EXPECT_EQ(transcript().captions().size(), 2u);
    EXPECT_EQ(tab->rowItems().size(), 2u);
}

}
}
