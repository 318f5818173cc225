#include "app/model/captions/TranscriptText.h"
#include "app/ui/editor/captions/CaptionInputTextView.h"
#include "app/ui/editor/captions/CaptionTextInputCoordinator.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::test {
namespace captionTextInputTests {

const Uuid fieldCaptionID = *Uuid::fromString("0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
const Uuid fieldRecognitionID = *Uuid::fromString("11111111-2222-4333-8444-555555555555");
// "a", a family joined by zero-width joiners (8 UTF-16 units), "b".
const std::string familyText = "a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7" "b";

// A caption text field between two buttons in a window, with a host that records what it is told.
struct FieldFixture : KitTest {
    // The host's side of the field.
    std::string text;
    bool isFocused = false;
    bool handoffPending = false;
    std::vector<std::string> commits;
    std::vector<int> navigations;
    bool neighbourCaption = false;
    bool hasCancel = false;
    int cancels = 0;
    bool allowSelect = true;
    std::vector<std::pair<bool, bool>> compositions;
    std::function<bool()> finish;
    std::optional<std::pair<Uuid, Uuid>> identity = std::pair(fieldCaptionID, fieldRecognitionID);
    std::vector<std::optional<CaptionCaretSnapshot>> carets;
    std::vector<InspectorCaptionAction> actions;
    int beeps = 0;

    QWidget window;
    QPushButton* before = new QPushButton("Before");
    QPushButton* after = new QPushButton("After");
    std::shared_ptr<CaptionTextInputCoordinator> coordinator;
    // Where a command key leaves the focus.
    QWidget* field = nullptr;
    QWidget* afterWidget = nullptr;
    QWidget* beforeWidget = nullptr;

    InspectorCaptionTextInput value()
    {
        return {
            .text = text,
            .setText = [this](const std::string& typed) { text = typed; },
            .isFocused = isFocused,
            .setFocused = [this](bool focused) { isFocused = focused; },
            .isFocusHandoffPending = handoffPending,
            .language = std::string("en"),
            .identifier = "inspectorCaptions_editText_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9",
            .clickRetainOutsets = QMargins(4, 4, 4, 4),
            .onSelect = [this] { return allowSelect; },
            .onCommit = [this] { commits.push_back(text); return true; },
            .onNavigate = [this](int step) { navigations.push_back(step); return neighbourCaption; },
            .onCompositionHandler = [this](std::function<bool()> finishInput, bool composing) {
                compositions.emplace_back(bool(finishInput), composing);
                finish = std::move(finishInput);
            },
            .captionIdentity = identity,
            .onCaretChange = [this](const std::optional<CaptionCaretSnapshot>& caret) { carets.push_back(caret); },
            .captionActions = [this] { return actions; },
            .onCancel = hasCancel ? std::function<void()>([this] { ++cancels; }) : std::function<void()>(),
            .captionExists = [] { return true; },
        };
    }

    void make()
    {
        coordinator = CaptionTextInputCoordinator::make(value(), [this] { ++beeps; });
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(view());
        column->addWidget(after);
        window.resize(280, 200);
        window.show();
        window.activateWindow();
        settle();
    }
    void update() { coordinator->update(value()); }
    void focus()
    {
        isFocused = true;
        update();
        settle();
        ASSERT_TRUE(view()->hasFocus());
    }
    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
    CaptionInputTextView* view() const { return coordinator->view(); }
    void preedit(const QString& composing)
    {
        QInputMethodEvent event(composing, {});
        QApplication::sendEvent(view(), &event);
    }
    void commitString(const QString& committed, int replacementStart = 0, int replacementLength = 0)
    {
        QInputMethodEvent event;
        event.setCommitString(committed, replacementStart, replacementLength);
        QApplication::sendEvent(view(), &event);
    }
    void placeCaret(int position, int anchor = -1)
    {
        auto cursor = view()->textCursor();
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view()->setTextCursor(cursor);
    }
};

TEST_F(FieldFixture, IsConfiguredAsAPlainCaptionField)
{
    make();
    EXPECT_EQ(view()->objectName().toStdString(), "inspectorCaptions_editText_0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9");
    EXPECT_EQ(view()->accessibleName().toStdString(), "Caption text");
    EXPECT_EQ(view()->toolTip().toStdString(), "Return: done · Tab: next caption");
    EXPECT_FALSE(view()->acceptRichText());
    EXPECT_FALSE(view()->isUndoRedoEnabled());
    EXPECT_EQ(view()->document()->documentMargin(), 0);
    EXPECT_EQ(view()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(view()->clickRetainOutsets, QMargins(4, 4, 4, 4));
    EXPECT_EQ(view()->palette().color(QPalette::Text), DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::label)));
}

TEST_F(FieldFixture, ACompositionStaysOutOfTheCaptionUntilItIsCommittedOnce)
{
    text = "go";
    make();
    focus();
    preedit("ka");
    EXPECT_EQ(text, "go");
    EXPECT_TRUE(view()->hasMarkedText());
    ASSERT_FALSE(compositions.empty());
    EXPECT_EQ(compositions.back(), std::pair(true, true)) << "the host can finish the composition";
    EXPECT_FALSE(carets.back().has_value()) << "no caret while composing";

    text = "host";
    update();
    EXPECT_EQ(view()->toPlainText().toStdString(), "go") << "host text waits for the composition";

    commitString("か");
    EXPECT_EQ(text, "goか");
    EXPECT_EQ(view()->toPlainText().toStdString(), "goか");
    EXPECT_FALSE(view()->hasMarkedText());
    EXPECT_EQ(compositions.back(), std::pair(true, false));

    text = "host";
    update();
    EXPECT_EQ(view()->toPlainText().toStdString(), "host") << "and arrives once it has ended";
}

TEST_F(FieldFixture, FinishingInputCommitsAnOpenCompositionAsTypedText)
{
    make();
    focus();
    preedit("にほん");
    ASSERT_TRUE(finish);
    EXPECT_TRUE(finish());
    EXPECT_EQ(text, "にほん");
    EXPECT_FALSE(view()->hasMarkedText());
    EXPECT_EQ(commits, std::vector<std::string> { "にほん" });
}

TEST_F(FieldFixture, EditsBeyondTheByteLimitAreRefusedOnEveryPath)
{
    struct Case {
        const char* name;
        std::function<void(FieldFixture&, const QString&)> insert;
    };
    const std::vector<Case> paths {
        { "typing", [](FieldFixture& f, const QString& typed) {
             // As a keyboard layout types a letter with no key of its own.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
             QApplication::sendEvent(f.view(), &press);
         } },
        { "paste", [](FieldFixture& f, const QString& typed) {
             auto* data = new QMimeData;
             data->setText(typed);
             QApplication::clipboard()->setMimeData(data);
             f.view()->paste();
             QApplication::clipboard()->clear();
         } },
        { "drop", [](FieldFixture& f, const QString& typed) {
             QMimeData data;
             data.setText(typed);
             const QPointF end = f.view()->cursorRect(f.view()->textCursor()).center();
             QDragEnterEvent enter(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(f.view()->viewport(), &enter);
             QDragMoveEvent move(end.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(f.view()->viewport(), &move);
             QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(f.view()->viewport(), &drop);
         } },
        { "input-method commit", [](FieldFixture& f, const QString& typed) { f.commitString(typed); } },
        { "input-method commit replacing the last letter and more", [](FieldFixture& f, const QString& typed) {
             // The range reaches past the text: it is cut to it and still counted.
             f.commitString(QStringLiteral("x") + typed, -1, 40);
         } },
    };
    const std::size_t limit = TranscriptText::maximumTextBytes;
    for (const auto& path : paths) {
        struct Fit {
            const char* name;
            std::string typed;
            bool accepted;
        };
        // With the replacement path the text loses its last "a" and gains an "x": the same size.
        for (const auto& fit : { Fit { "exactly at the limit", "\xC3\xA9", true }, Fit { "one byte over", "\xE3\x81\x82", false } }) {
            SCOPED_TRACE(std::string(path.name) + ", " + fit.name);
            beeps = 0;
            text = std::string(limit - 2, 'a');
            isFocused = false;
            if (!coordinator)
                make();
            update();
            focus();
            view()->moveCursor(QTextCursor::End);
            const std::string before = text;
            path.insert(*this, QString::fromStdString(fit.typed));
            settle();
            if (fit.accepted) {
                EXPECT_EQ(text.size(), limit);
                EXPECT_EQ(beeps, 0);
            } else {
                EXPECT_EQ(text, before);
                EXPECT_EQ(view()->toPlainText().toStdString(), before);
                EXPECT_EQ(beeps, 1);
                EXPECT_FALSE(view()->hasMarkedText());
            }
            QTest::keyClick(view(), Qt::Key_Backspace);
            EXPECT_LT(text.size(), before.size() + (fit.accepted ? 2 : 0)) << "deleting always works";
        }
    }
}

TEST_F(FieldFixture, CommandKeysCommitBreakCancelAndNavigate)
{
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool hasCancel;
        bool neighbourCaption;
        std::size_t commits;
        int cancels;
        std::vector<int> navigations;
        std::string text;
        QWidget* FieldFixture::*focusTarget;
    };
    const std::vector<Case> cases {
        { "Return", Qt::Key_Return, Qt::NoModifier, false, false, 2, 0, {}, "ab", nullptr },
        { "Enter", Qt::Key_Enter, Qt::KeypadModifier, false, false, 2, 0, {}, "ab", nullptr },
        { "Shift-Return", Qt::Key_Return, Qt::ShiftModifier, false, false, 0, 0, {}, "ab\n", &FieldFixture::field },
        { "Alt-Return", Qt::Key_Return, Qt::AltModifier, false, false, 0, 0, {}, "ab\n", &FieldFixture::field },
        { "Ctrl-Return", Qt::Key_Return, Qt::ControlModifier, false, false, 1, 0, {}, "ab", nullptr },
        { "Escape with a cancel handler", Qt::Key_Escape, Qt::NoModifier, true, false, 1, 1, {}, "ab", nullptr },
        { "Escape without one", Qt::Key_Escape, Qt::NoModifier, false, false, 2, 0, {}, "ab", nullptr },
        { "Tab to a neighbour caption", Qt::Key_Tab, Qt::NoModifier, false, true, 0, 0, { 1 }, "ab", &FieldFixture::field },
        { "Tab without one", Qt::Key_Tab, Qt::NoModifier, false, false, 1, 0, { 1 }, "ab", &FieldFixture::afterWidget },
        { "Backtab without one", Qt::Key_Backtab, Qt::ShiftModifier, false, false, 1, 0, { -1 }, "ab", &FieldFixture::beforeWidget },
    };
    text = "ab";
    make();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        text = "ab";
        hasCancel = testCase.hasCancel;
        neighbourCaption = testCase.neighbourCaption;
        isFocused = false;
        update();
        focus();
        field = view();
        afterWidget = after;
        beforeWidget = before;
        commits.clear();
        navigations.clear();
        cancels = 0;
        QTest::keyClick(view(), testCase.key, testCase.modifiers);
        settle();
        EXPECT_EQ(commits.size(), testCase.commits);
        EXPECT_EQ(cancels, testCase.cancels);
        EXPECT_EQ(navigations, testCase.navigations);
        EXPECT_EQ(text, testCase.text);
        QWidget* expected = testCase.focusTarget ? this->*testCase.focusTarget : nullptr;
        if (expected)
            EXPECT_TRUE(expected->hasFocus());
        else
            EXPECT_FALSE(view()->hasFocus());
        EXPECT_EQ(isFocused, view()->hasFocus()) << "the host's focus flag follows";
    }
}

TEST_F(FieldFixture, TheWindowsUndoAndRedoRunWhileTheFieldIsFocused)
{
    int undos = 0;
    int redos = 0;
    auto* undo = new QAction(&window);
    undo->setShortcut(QKeySequence::Undo);
    QObject::connect(undo, &QAction::triggered, [&undos] { ++undos; });
    auto* redo = new QAction(&window);
    redo->setShortcut(QKeySequence::Redo);
    QObject::connect(redo, &QAction::triggered, [&redos] { ++redos; });
    window.addActions({ undo, redo });
    text = "ab";
    make();
    focus();
    QTest::keyClicks(view(), "c");
    QTest::keySequence(&window, QKeySequence::Undo);
    QTest::keySequence(&window, QKeySequence::Redo);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(redos, 1);
    EXPECT_EQ(text, "abc") << "the field keeps no undo of its own";
}

TEST_F(FieldFixture, CaretsAreReportedInUserPerceivedCharacters)
{
    struct Case {
        const char* name;
        int position;
        int anchor;
        std::optional<std::int64_t> offset;
    };
    const std::vector<Case> cases {
        { "before the cluster", 1, -1, 1 },
        { "inside the cluster", 3, -1, std::nullopt },
        { "after the cluster", 9, -1, 2 },
        { "at the end", 10, -1, 3 },
        { "with a selection", 9, 1, std::nullopt },
    };
    text = familyText;
    make();
    focus();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        carets.clear();
        placeCaret(0);
        placeCaret(testCase.position, testCase.anchor);
        ASSERT_FALSE(carets.empty());
        if (testCase.offset) {
            ASSERT_TRUE(carets.back().has_value());
            EXPECT_EQ(carets.back()->offset.graphemeOffset, *testCase.offset);
            EXPECT_EQ(carets.back()->text, familyText);
            EXPECT_EQ(carets.back()->captionID, fieldCaptionID);
            EXPECT_EQ(carets.back()->recognitionID, fieldRecognitionID);
        } else {
            EXPECT_FALSE(carets.back().has_value());
        }
    }
    carets.clear();
    view()->hide();
    ASSERT_FALSE(carets.empty());
    EXPECT_FALSE(carets.back().has_value()) << "out of the window: no caret";

    identity.reset();
    view()->show();
    update();
    focus();
    carets.clear();
    placeCaret(1);
    EXPECT_TRUE(carets.empty()) << "no caption identity: no report at all";
}

TEST_F(FieldFixture, TheContextMenuListsTheCaptionsCommandsAfterTheStandardOnes)
{
    make();
    focus();
    int merged = 0;
    for (const bool withActions : { false, true }) {
        SCOPED_TRACE(withActions ? "with commands" : "without commands");
        actions = withActions ? std::vector<InspectorCaptionAction> {
            { "row_merge", "Merge with Next", "arrow.triangle.merge", true, false, [&merged] { ++merged; } },
            { "row_delete", "Delete Caption", "trash", false, true, [] {} },
        } : std::vector<InspectorCaptionAction> {};
        std::unique_ptr<QTextEdit> standard(new QTextEdit);
        const auto standardCount = std::unique_ptr<QMenu>(standard->createStandardContextMenu())->actions().size();
        carets.clear();
        const std::unique_ptr<QMenu> menu(view()->buildContextMenu());
        EXPECT_FALSE(carets.empty()) << "the caret is reported first";
        const auto items = menu->actions();
        ASSERT_EQ(items.size(), standardCount + (withActions ? 3 : 0));
        if (!withActions) {
            EXPECT_FALSE(items.back()->isSeparator());
            continue;
        }
        EXPECT_TRUE(items[standardCount]->isSeparator());
        EXPECT_EQ(items[standardCount + 1]->objectName().toStdString(), "row_merge");
        EXPECT_EQ(items[standardCount + 1]->text().toStdString(), "Merge with Next");
        EXPECT_TRUE(items[standardCount + 1]->isEnabled());
        EXPECT_EQ(items[standardCount + 2]->objectName().toStdString(), "row_delete");
        EXPECT_FALSE(items[standardCount + 2]->isEnabled());
        items[standardCount + 1]->trigger();
        EXPECT_EQ(merged, 1);
    }
}

TEST_F(FieldFixture, HostTextIsPushedInWithTheCaretAndSelectionClamped)
{
    struct Case {
        const char* name;
        int position;
        int anchor;
        std::string hosted;
        int start;
        int end;
    };
    const std::vector<Case> cases {
        { "caret beyond the new end", 8, -1, "abc", 3, 3 },
        { "selection longer than the new text", 8, 2, "abcd", 2, 4 },
        { "caret inside the new text", 1, -1, "xyz", 1, 1 },
    };
    make();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        text = "abcdefgh";
        update();
        placeCaret(testCase.position, testCase.anchor);
        text = testCase.hosted;
        update();
        EXPECT_EQ(view()->toPlainText().toStdString(), testCase.hosted);
        EXPECT_EQ(coordinator->lastPublishedText(), testCase.hosted);
        EXPECT_EQ(view()->textCursor().selectionStart(), testCase.start);
        EXPECT_EQ(view()->textCursor().selectionEnd(), testCase.end);
    }
}

TEST_F(FieldFixture, FocusRequestsAreServedOnTheNextTurnWhileStillWanted)
{
    make();
    isFocused = true;
    update();
    EXPECT_FALSE(view()->hasFocus()) << "not at once";
    isFocused = false;
    update();
    settle();
    EXPECT_FALSE(view()->hasFocus()) << "withdrawn before it was served";

    text = "end";
    update();
    isFocused = true;
    update();
    settle();
    EXPECT_TRUE(view()->hasFocus());
    EXPECT_EQ(view()->textCursor().position(), 3) << "typing goes on after the text";

    allowSelect = false;
    isFocused = false;
    update();
    isFocused = true;
    update();
    settle();
    EXPECT_FALSE(view()->hasFocus()) << "onSelect refused it";
}

TEST_F(FieldFixture, DisablingDropsFocusAndGreysTheText)
{
    make();
    focus();
    window.setEnabled(false);
    update();
    EXPECT_FALSE(view()->hasFocus());
    EXPECT_FALSE(isFocused);
    EXPECT_TRUE(view()->isReadOnly());
    EXPECT_EQ(view()->palette().color(QPalette::Text), DS::Colors::toQColor(DS::Colors::resolveForDarkAppearance(DS::Colors::System::secondaryLabel)));
    window.setEnabled(true);
}

TEST_F(FieldFixture, APendingHandOffKeepsFocusUntilItEnds)
{
    make();
    focus();
    handoffPending = true;
    isFocused = false;
    update();
    EXPECT_TRUE(view()->hasFocus());
    handoffPending = false;
    update();
    EXPECT_FALSE(view()->hasFocus());
}

TEST_F(FieldFixture, APressElsewhereInTheWindowEndsEditingAndStillArrives)
{
    int clicked = 0;
    QObject::connect(after, &QPushButton::clicked, [&clicked] { ++clicked; });
    after->setFocusPolicy(Qt::NoFocus);
    make();
    focus();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(view()->hasFocus()) << "a press inside keeps editing";
    QTest::mouseClick(after, Qt::LeftButton);
    EXPECT_FALSE(view()->hasFocus());
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(commits.size(), 1u);
}

TEST_F(FieldFixture, DismantlingCommitsAnOpenCompositionAndDetaches)
{
    make();
    focus();
    preedit("ka");
    compositions.clear();
    carets.clear();
    coordinator->dismantle();
    EXPECT_EQ(text, "ka");
    ASSERT_FALSE(commits.empty());
    EXPECT_EQ(commits.back(), "ka");
    ASSERT_FALSE(compositions.empty());
    EXPECT_EQ(compositions.back(), std::pair(false, false));
    ASSERT_FALSE(carets.empty());
    EXPECT_FALSE(carets.back().has_value());
    const auto reported = commits.size();
    QTest::keyClicks(view(), "more");
    view()->clearFocus();
    EXPECT_EQ(commits.size(), reported) << "detached";
    EXPECT_EQ(text, "ka");
}

TEST_F(FieldFixture, PastedControlCharactersAndLoneSurrogatesArriveAsPlainCharacters)
{
    make();
    focus();
    auto* data = new QMimeData;
    data->setHtml("<b>bold</b>");
    data->setText(QStringLiteral("a\tb\x01") + QChar(0xD83D) + QStringLiteral("c"));
    QApplication::clipboard()->setMimeData(data);
    view()->paste();
    QApplication::clipboard()->clear();
    EXPECT_EQ(text, "a\tb\x01\xEF\xBF\xBD" "c");
}

TEST_F(FieldFixture, ItsHeightFollowsTheTextAtAWidth)
{
    text = "one";
    make();
    const int oneLine = view()->heightForWidth(240);
    EXPECT_GT(oneLine, 0);
    text = "one\ntwo\nthree";
    update();
    EXPECT_GT(view()->heightForWidth(240), oneLine);
    EXPECT_GE(view()->heightForWidth(20), view()->heightForWidth(240)) << "narrower wraps more";
    EXPECT_EQ(coordinator->heightThatFits(std::nullopt), std::nullopt);
    EXPECT_EQ(coordinator->heightThatFits(0), std::nullopt);
    EXPECT_EQ(coordinator->heightThatFits(240), view()->heightForWidth(240));
}

}
}
