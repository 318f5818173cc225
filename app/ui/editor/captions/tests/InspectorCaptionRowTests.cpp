#include "app/ui/editor/captions/InspectorCaptionRow.h"
#include "app/ui/editor/captions/InspectorCaptionSegmentEditor.h"
#include "app/ui/editor/captions/CaptionInputTextView.h"
#include "app/ui/editor/captions/InspectorCaptionTimeLabel.h"
#include "app/ui/editor/captions/tests/CaptionsTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSMenu.h"
#include "app/ui/kit/DesignSystem/Components/InspectorMoreMenu.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace {

const Uuid captionID = *Uuid::fromString("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
const Uuid recognitionID = *Uuid::fromString("11111111-2222-4333-8444-555555555555");

// A caption row in a window of the inspector's width, recording what it asks of its tab.
struct RowFixture : KitTest {
    std::vector<std::string> calls;
    std::vector<bool> commits;
    std::vector<bool> focusReports;
    int actionLists = 0;
    std::string typed;
    // Last, so that the rows it holds go, and commit, while the records above are still there.
    QWidget window;
    InspectorCaptionRow* row = nullptr;

    InspectorCaptionRow::Fields fields(bool selected = true)
    {
        InspectorCaptionRow::Fields made;
        made.editor.captionID = captionID;
        made.editor.cue = captionCue(captionID, 1, 3.25);
        made.editor.isSelected = selected;
        made.editor.recognitionID = recognitionID;
        return made;
    }

    InspectorCaptionSegmentEditor::Actions actions()
    {
        return {
            .onSelect = [this] { calls.push_back("select"); return true; },
            .onCommitText = [this](bool fromInput) { commits.push_back(fromInput); return true; },
            .onNavigate = [this](int step) { calls.push_back("navigate " + std::to_string(step)); return false; },
            .onCompositionHandler = [this](std::function<bool()> commit, bool composing) {
                calls.push_back(std::string(composing ? "composing" : "composed") + (commit ? " with commit" : ""));
            },
            .onTextFocusChange = [this](bool focused) { focusReports.push_back(focused); },
            .actions = [this] {
                ++actionLists;
                return std::vector<InspectorCaptionAction> {
                    { "row_merge", "Merge with Next", "arrow.triangle.merge", true, false, [this] { calls.push_back("merge"); } },
                    { "row_delete", "Delete Caption", "trash", true, true, [this] { calls.push_back("delete"); } },
                };
            },
            .onCaretChange = {},
            .onRequestTextFocus = [this] { calls.push_back("requestTextFocus"); },
            .onCancel = {},
            .onTextChange = [this](const std::string& text) { typed = text; },
            .captionExists = [] { return true; },
        };
    }

    void make(InspectorCaptionRow::Fields made)
    {
        KestrovaneAppearance::hostingView(&window);
        window.resize(296, 200);
        row = new InspectorCaptionRow(std::move(made), actions(), &window);
        row->setGeometry(8, 8, 280, 120);
        row->show();
        window.show();
        window.activateWindow();
        settle();
    }
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    InspectorCaptionSegmentEditor& editor() const { return row->editor(); }
    CaptionInputTextView& input() const { return *editor().textInput(); }
    bool fieldHasFocus() const { return input().hasFocus(); }
    // Raises the tab's focus request, aimed at this row or not.
    void request(bool atThisRow, std::int64_t id)
    {
        auto changed = row->fields();
        changed.editor.focusRequestID = id;
        changed.editor.requestsTextFocus = atThisRow;
        row->setFields(changed);
        settle();
    }
};

TEST_F(RowFixture, TheEditorNamesItsPartsAfterTheCaption)
{
    make(fields());
    EXPECT_EQ(row->objectName().toStdString(), "inspectorCaptions_row_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
    EXPECT_EQ(editor().timing()->objectName().toStdString(), "inspectorCaptions_timing_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
    EXPECT_EQ(input().objectName().toStdString(), "inspectorCaptions_editText_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
    EXPECT_EQ(editor().optionsMenu()->objectName().toStdString(), "inspectorCaptions_row_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9_menu");
    EXPECT_EQ(editor().optionsMenu()->accessibleName().toStdString(), "Caption Options");
    EXPECT_TRUE(editor().timeLabel()->isVisible());
    EXPECT_TRUE(input().placeholderText().isEmpty()) << "an existing caption has no placeholder";
}

TEST_F(RowFixture, ANewCaptionShowsItsTitleAndThePlaceholderUntilTyped)
{
    auto made = fields();
    made.editor.isInsertionDraft = true;
    make(made);
    EXPECT_FALSE(editor().timeLabel()->isVisible());
    auto labels = editor().timing()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.empty());
    bool titled = false;
    for (auto* label : labels)
        titled = titled || (label->isVisible() && label->text() == "New Caption");
    EXPECT_TRUE(titled);
    EXPECT_EQ(input().placeholderText().toStdString(), "Type a caption");
    saveCaptionsScreenshot(window, "row-new-caption");
}

TEST_F(RowFixture, FocusRequestsFocusOnlyWhileEnabledAndNeverRemoveFocus)
{
    struct Step {
        const char* name;
        std::function<void(RowFixture&)> act;
        bool focused;
    };
    const std::vector<Step> steps {
        { "appears without a request", [](RowFixture&) {}, false },
        { "a request while busy", [](RowFixture& f) {
             auto busy = f.row->fields();
             busy.isBusy = true;
             f.row->setFields(busy);
             f.request(true, 1);
         }, false },
        { "enabled again: still no focus", [](RowFixture& f) {
             auto idle = f.row->fields();
             idle.isBusy = false;
             f.row->setFields(idle);
             f.settle();
         }, false },
        { "a new request while enabled", [](RowFixture& f) { f.request(true, 2); }, true },
        { "a request for another row", [](RowFixture& f) { f.request(false, 3); }, true },
        { "deselected", [](RowFixture& f) {
             auto deselected = f.row->fields();
             deselected.editor.isSelected = false;
             f.row->setFields(deselected);
             f.settle();
         }, false },
        { "selected alone focuses nothing", [](RowFixture& f) {
             auto selected = f.row->fields();
             selected.editor.isSelected = true;
             f.row->setFields(selected);
             f.settle();
         }, false },
        { "the same target asked again", [](RowFixture& f) { f.request(true, 4); }, true },
        { "busy ends focus", [](RowFixture& f) {
             auto busy = f.row->fields();
             busy.isBusy = true;
             f.row->setFields(busy);
             f.settle();
         }, false },
    };
    make(fields());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(*this);
        EXPECT_EQ(fieldHasFocus(), step.focused);
        EXPECT_EQ(editor().isTextFocused(), step.focused);
    }
    EXPECT_EQ(focusReports, (std::vector<bool> { true, false, true, false }));
}

TEST_F(RowFixture, TheTargetRowFocusesAtOnceWhenItFirstAppears)
{
    auto made = fields();
    made.editor.focusRequestID = 7;
    made.editor.requestsTextFocus = true;
    make(made);
    EXPECT_TRUE(fieldHasFocus());
    EXPECT_TRUE(row->isTextFocused());
}

TEST_F(RowFixture, DisappearingCommitsOnceWithFalse)
{
    make(fields());
    row->hide();
    settle();
    EXPECT_EQ(commits, std::vector<bool> { false });
    delete row;
    EXPECT_EQ(commits, std::vector<bool> { false }) << "already gone once";

    commits.clear();
    make(fields());
    delete row;
    EXPECT_EQ(commits, std::vector<bool> { false }) << "destroyed while shown";
}

TEST_F(RowFixture, TheFieldsKeysCommitBreakCancelAndNavigateOutsideAComposition)
{
    const auto recorded = [this](const std::string& prefix) {
        std::vector<std::string> matching;
        for (const auto& call : calls) {
            if (call.starts_with(prefix))
                matching.push_back(call);
        }
        return matching;
    };
    make(fields());
    request(true, 1);
    ASSERT_TRUE(fieldHasFocus());
    QTest::keyClicks(&input(), "Hi");
    QTest::keyClick(&input(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(&input(), Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(&input(), "there");
    EXPECT_EQ(typed, "Hi\n\nthere");
    EXPECT_TRUE(commits.empty()) << "line breaks keep editing";
    QTest::keyClick(&input(), Qt::Key_Tab);
    EXPECT_EQ(recorded("navigate"), std::vector<std::string> { "navigate 1" });
    EXPECT_FALSE(fieldHasFocus()) << "no next caption: the next control takes focus";
    EXPECT_EQ(commits, std::vector<bool> { true }) << "leaving commits";
    request(true, 2);
    QTest::keyClick(&input(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(recorded("navigate"), (std::vector<std::string> { "navigate 1", "navigate -1" }));

    commits.clear();
    request(true, 3);
    ASSERT_TRUE(fieldHasFocus());
    QTest::keyClick(&input(), Qt::Key_Return);
    EXPECT_EQ(commits, (std::vector<bool> { true, true })) << "Return commits, and so does giving up focus";
    EXPECT_FALSE(fieldHasFocus()) << "Return gives up focus";

    commits.clear();
    calls.clear();
    request(true, 4);
    QInputMethodEvent composing("ka", {});
    QApplication::sendEvent(&input(), &composing);
    EXPECT_TRUE(input().hasMarkedText());
    EXPECT_EQ(typed, "Hi\n\nthere") << "composed text stays out of the caption";
    QTest::keyClick(&input(), Qt::Key_Return);
    QTest::keyClick(&input(), Qt::Key_Escape);
    EXPECT_TRUE(commits.empty()) << "Return and Esc belong to the input method while it composes";
    EXPECT_TRUE(fieldHasFocus());
    QInputMethodEvent composed;
    composed.setCommitString("か");
    QApplication::sendEvent(&input(), &composed);
    EXPECT_FALSE(input().hasMarkedText());
    EXPECT_EQ(typed, "Hi\n\nthereか") << "written once, at the end where the focus request put the caret";
    const auto compositions = recorded("compos");
    ASSERT_GE(compositions.size(), 2u);
    EXPECT_EQ(compositions.back(), "composed with commit");
    EXPECT_EQ(compositions[compositions.size() - 2], "composing with commit");

    QTest::keyClick(&input(), Qt::Key_Escape);
    EXPECT_EQ(commits, (std::vector<bool> { true, true })) << "Esc without a cancel action commits like Return";
    EXPECT_FALSE(fieldHasFocus());
    EXPECT_EQ(recorded("compos").back(), "composed") << "no finish action once focus is gone";
}

TEST_F(RowFixture, PastedRichTextArrivesAsPlainText)
{
    make(fields());
    request(true, 1);
    auto* rich = new QMimeData;
    rich->setHtml("<b>bold</b> words");
    rich->setText("bold words");
    // The clipboard owns it.
    QApplication::clipboard()->setMimeData(rich);
    input().paste();
    QApplication::clipboard()->clear();
    EXPECT_EQ(typed, "bold words");
}

TEST_F(RowFixture, ClicksOnThePaddingAskForTextFocusUnlessBusy)
{
    for (const bool busy : { false, true }) {
        SCOPED_TRACE(busy ? "busy" : "idle");
        calls.clear();
        auto made = fields();
        made.isBusy = busy;
        make(made);
        ASSERT_TRUE(row->isVisible());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseClick(editor().timing(), Qt::LeftButton, {}, QPoint(2, 2));
        const std::vector<std::string> expected = busy ? std::vector<std::string> {} : std::vector<std::string> { "requestTextFocus", "requestTextFocus" };
        EXPECT_EQ(calls, expected);
        delete row;
    }
}

TEST_F(RowFixture, TheOutsetsReachFromTheFieldToTheRowsEdges)
{
    make(fields());
    const auto outsets = editor().rowOutsets();
    const QPoint fieldInRow = input().mapTo(row, QPoint(0, 0));
    EXPECT_EQ(outsets.left(), fieldInRow.x());
    EXPECT_EQ(outsets.top(), fieldInRow.y());
    EXPECT_EQ(outsets.right(), row->width() - fieldInRow.x() - input().width());
    EXPECT_EQ(outsets.bottom(), row->height() - fieldInRow.y() - input().height());
    EXPECT_GE(outsets.top(), InspectorCaptionRow::verticalPadding);
    EXPECT_EQ(input().clickRetainOutsets, outsets);

    row->setGeometry(8, 8, 280, 180);
    settle();
    EXPECT_EQ(editor().rowOutsets().bottom(), 180 - input().mapTo(row, QPoint(0, 0)).y() - input().height()) << "recomputed";

    InspectorCaptionSegmentEditor alone({ .captionID = captionID }, {});
    alone.show();
    settle();
    EXPECT_EQ(alone.rowOutsets(), QMargins()) << "outside any row";
}

// A row whose animations run on a stepped clock, with the reduced-motion setting the test chooses.
struct SteppedRowFixture : RowFixture {
    SteppedDriver driver;
    std::unique_ptr<MotionPreferences> motion = fixedMotion(false);

    void SetUp() override { driver.install(); }
    void TearDown() override
    {
        settle();
        driver.uninstall();
    }
    void makeFollowingMotion(InspectorCaptionRow::Fields made)
    {
        make(std::move(made));
        row->followMotion(*motion);
        // Shown under the pointer, the row may have been entered already: start from rest.
        hover(false);
        driver.run(400);
    }
    void hover(bool entering)
    {
        if (entering) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QApplication::sendEvent(row, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(row, &leave);
        }
    }
    // The painted card's alpha near its bottom edge, over a transparent window.
    double cardAlpha() const
    {
        QImage card(row->size(), QImage::Format_ARGB32_Premultiplied);
        card.fill(Qt::transparent);
        row->render(&card, {}, {}, QWidget::DrawChildren);
        return qAlpha(card.pixel(row->width() / 2, row->height() - 3)) / 255.0;
    }
};

TEST_F(SteppedRowFixture, TheFillAndBorderFollowSelectionPlayingHoverFocusAndBusy)
{
    struct Case {
        const char* name;
        bool selected, playing, hovered;
        double factor;
    };
    const std::vector<Case> fills {
        { "selected and playing", true, true, false, 0.55 },
        { "playing and hovered", false, true, true, 0.45 },
        { "hovered", false, false, true, 0.45 },
        { "plain", false, false, false, 0.28 },
    };
    for (const auto& testCase : fills) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(InspectorCaptionRow::fillFactor(testCase.selected, testCase.playing, testCase.hovered), testCase.factor);
    }
    const auto label = DS::Colors::resolveForDarkAppearance(DS::Colors::System::label);
    EXPECT_EQ(InspectorCaptionRow::border(true, true, false), (InspectorCaptionRow::Border { DS::Glass::Surface::activeBorder, 0.62, 1.5 }));
    EXPECT_EQ(InspectorCaptionRow::border(true, false, false), (InspectorCaptionRow::Border { label, 0.36, 1 }));
    EXPECT_EQ(InspectorCaptionRow::border(true, true, true).opacity, 0) << "busy hides the border while focus is still reported";
    EXPECT_EQ(InspectorCaptionRow::border(false, true, false).opacity, 0);

    // The painted card: the label colour at 0.18 of the factor, over a transparent window.
    makeFollowingMotion(fields(false));
    hover(false);
    EXPECT_FALSE(row->isHovered());
    EXPECT_NEAR(cardAlpha(), 0.18 * 0.28, 0.01);
    saveCaptionsScreenshot(window, "row-plain");
    hover(true);
    EXPECT_TRUE(row->isHovered());
    driver.run(400);
    EXPECT_NEAR(cardAlpha(), 0.18 * 0.45, 0.01);
    request(true, 1);
    saveCaptionsScreenshot(window, "row-selected-focused");
}

TEST_F(SteppedRowFixture, HoverEasesInQuicklyAndOutSlowlyAndAtOnceUnderReducedMotion)
{
    struct Case {
        const char* name;
        bool reduceMotion;
        double atEnter;
    };
    // In over 0.14 s, out over 0.35 s, both easing out; reduced, both at once.
    const std::vector<Case> cases { { "full motion", false, 0 }, { "reduced motion", true, 1 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        motion = fixedMotion(testCase.reduceMotion);
        makeFollowingMotion(fields(false));
        const double rest = cardAlpha();
        hover(true);
        EXPECT_TRUE(row->isHovered());
        EXPECT_DOUBLE_EQ(row->hoverAmount(), testCase.atEnter);
        driver.run(64);
        const double in = row->hoverAmount();
        if (testCase.reduceMotion) {
            EXPECT_DOUBLE_EQ(in, 1);
        } else {
            EXPECT_GT(in, 64.0 / 140) << "eases out: most of the way early";
            EXPECT_LT(in, 1);
            const double painted = cardAlpha();
            EXPECT_GT(painted, rest + 0.003) << "the fill is on its way";
            EXPECT_LT(painted, 0.18 * 0.45 - 0.003) << "and not there yet";
            EXPECT_NEAR(painted, 0.18 * InspectorCaptionRow::fillFactor(false, false, in), 0.006);
        }
        driver.run(240);
        EXPECT_DOUBLE_EQ(row->hoverAmount(), 1);
        hover(false);
        EXPECT_FALSE(row->isHovered());
        driver.run(160);
        const double out = row->hoverAmount();
        if (testCase.reduceMotion) {
            EXPECT_DOUBLE_EQ(out, 0);
        } else {
            EXPECT_GT(out, 0) << "still leaving after the time coming in took";
            EXPECT_LT(out, 1);
        }
        driver.run(400);
        EXPECT_DOUBLE_EQ(row->hoverAmount(), 0);
        EXPECT_NEAR(cardAlpha(), rest, 0.002);
        delete row;
        row = nullptr;
    }
}

TEST_F(RowFixture, EachMenuReadsAFreshActionListInTheSameOrder)
{
    make(fields());
    actionLists = 0;
    std::unique_ptr<QMenu> context(row->buildContextMenu());
    EXPECT_EQ(actionLists, 1);
    std::unique_ptr<QMenu> again(row->buildContextMenu());
    EXPECT_EQ(actionLists, 2);
    ASSERT_EQ(context->actions().size(), 2);
    EXPECT_TRUE(DSMenu::isDestructive(*context->actions()[1]));
    editor().optionsMenu()->rebuildMenu();
    EXPECT_EQ(actionLists, 3);
    const auto options = editor().optionsMenu()->menu()->actions();
    ASSERT_EQ(options.size(), 2);
    for (int index = 0; index < 2; ++index)
        EXPECT_EQ(options[index]->objectName(), context->actions()[index]->objectName());
    std::unique_ptr<QMenu> field(input().buildContextMenu());
    EXPECT_EQ(actionLists, 4);
    context->actions()[0]->trigger();
    EXPECT_EQ(calls, std::vector<std::string> { "merge" });
}

}
}
