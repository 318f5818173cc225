#include "app/ui/editor/annotation-canvas/ActiveTextCanvas.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/AnnotationTextInputBridge.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"
#include "app/editor/tools/AnnotationToolDefaults.h"
#include "app/render/annotations/AnnotationTextLayout.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasTextInputTests {

using namespace kestrovane::test;

std::u16string u16(const QString& text) { return { reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()) }; }

// The content is 300 × 200 points at the canvas's origin.
struct TextInputTest : ::testing::Test {
    int argc = 1;
    char name[32] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    Annotation label = annotationOfKind(Annotation::Text { "Old", { 0.5, 0.5 }, 0.1 });
    Annotation box = annotationOfKind(Annotation::Rectangle { { 0.1, 0.7 }, { 0.3, 0.9 } });
    std::unique_ptr<VideoEditor> editor;
    std::shared_ptr<EditorPendingInputCommit> pending = std::make_shared<EditorPendingInputCommit>();
    std::vector<std::optional<Uuid>> editingReports;
    QWidget window;
    AnnotationCanvasView* canvas = nullptr;

    void open(std::vector<Annotation> annotations, MediaKind kind = MediaKind::screenshot)
    {
        editor = std::make_unique<VideoEditor>(std::move(annotations), std::vector<Clip> { clipOver(0, 60) }, kind);
        AnnotationCanvasInputs inputs = contentAtOrigin(300, 200);
        inputs.pendingInputCommit = pending;
        inputs.onEditingAnnotationChange = [this](std::optional<Uuid> id) { editingReports.push_back(id); };
        canvas = new AnnotationCanvasView(editor->editor, inputs, &window, {});
        canvas->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
        window.show();
        (*editor)->activeDrawTool.set(DrawTool::text);
    }

    EditorAnnotations& annotations() const { return (*editor)->annotations(); }
    const std::vector<Annotation>& stored() const { return (*editor)->project->annotations; }
    AnnotationIMETextView& field() const
    {
        EXPECT_NE(canvas->textInputHost(), nullptr);
        return canvas->textInputHost()->textView();
    }
    QWidget& inputArea() const { return *window.findChild<QWidget*>("editorPreview_annotationCanvasInput"); }
    // Text beyond ASCII arrives as one key event carrying it, as a keyboard layout sends it.
    void type(const QString& text) const
    {
        for (const QChar c : text)
            if (c.unicode() > 127) {
                QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
                QApplication::sendEvent(&field(), &event);
                return;
            }
        QTest::keyClicks(&field(), text);
    }
    void press(Qt::Key key) const { QTest::keyClick(&field(), key); }
    void compose(const QString& preedit, int cursor) const
    {
        QInputMethodEvent event(preedit, { QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, cursor, 1) });
        QApplication::sendEvent(&field(), &event);
    }
    // Taps with the text tool on the selected text: editing starts with the caret at the end.
    void startEditing(const Annotation& annotation) const
    {
        annotations().selectAnnotation(annotation.id, AnnotationSelectionOrigin::canvas);
        canvas->handleTextToolTap(canvas->annotationGeometry().viewPoint(std::get<Annotation::Text>(annotation.kind).position));
    }
    std::optional<Annotation> storedLabel() const
    {
        for (const Annotation& annotation : stored())
            if (annotation.id == label.id)
                return annotation;
        return std::nullopt;
    }
};

TEST_F(TextInputTest, committingWritesNewTextsEditsAndRemovalsAsOneStepEach)
{
    struct Case {
        const char* name;
        bool edit;
        QString typed;
        bool deleteTargetFirst;
        std::size_t expectedCount;
        std::string expectedContent;
    };
    const std::vector<Case> cases {
        { "new text", false, "Hi", false, 2, "Hi" },
        { "empty new text", false, "", false, 1, "" },
        { "spaces only", false, "   ", false, 2, "   " },
        { "combining marks, emoji and right-to-left text", false, QString::fromUtf8("e\u0301 👍🏽 שלום"), false, 2, "e\u0301 👍🏽 שלום" },
        { "edited text", true, "New", false, 1, "New" },
        { "emptied text", true, "", false, 0, "" },
        { "target deleted meanwhile", true, "Gone", true, 0, "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        open({ label });
        if (test.edit) {
            startEditing(label);
            ASSERT_TRUE(canvas->state().textPos);
            EXPECT_EQ(canvas->state().textContent, u"Old");
            EXPECT_EQ(canvas->state().textSelectionRange, (AnnotationTextRange { 3, 0 })) << "the caret after the last character";
            field().selectAll();
            if (test.typed.isEmpty())
                press(Qt::Key_Backspace);
        } else {
            canvas->handleTextToolTap({ 60, 40 });
            ASSERT_TRUE(canvas->state().textPos);
        }
        type(test.typed);
        EXPECT_EQ(canvas->state().textContent, u16(test.typed));
        EXPECT_TRUE(*pending->hasPendingEdits());
        if (test.deleteTargetFirst)
            {
            Project emptied = *(*editor)->project;
            emptied.annotations.clear();
            (*editor)->project.set(emptied);
        }
        const bool couldUndo = (*editor)->canUndo();
        press(Qt::Key_Return);

        EXPECT_FALSE(canvas->state().textPos) << "the session ended";
        EXPECT_FALSE(*pending->hasPendingEdits());
        EXPECT_FALSE(annotations().commitAnnotationTextInput());
        ASSERT_EQ(stored().size(), test.expectedCount);
        if (!test.edit && test.expectedCount == 2) {
            const Annotation& made = stored().back();
            const auto& text = std::get<Annotation::Text>(made.kind);
            EXPECT_EQ(text.content, test.expectedContent);
            EXPECT_NEAR(text.position.x, 0.2, 1e-9);
            EXPECT_NEAR(text.position.y, 0.2, 1e-9);
            EXPECT_EQ(text.fontSize, *(*editor)->toolDefaults().annotationFontSize());
            EXPECT_EQ(*annotations().selectedAnnotationId(), made.id) << "selected on a screenshot";
        }
        if (test.edit && !test.deleteTargetFirst) {
            if (test.expectedCount == 1) {
                EXPECT_EQ(std::get<Annotation::Text>(storedLabel()->kind).content, test.expectedContent);
                EXPECT_EQ(*annotations().selectedAnnotationId(), label.id);
            }
            (*editor)->performUndo();
            ASSERT_TRUE(storedLabel()) << "undo brings the annotation back";
            EXPECT_EQ(std::get<Annotation::Text>(storedLabel()->kind).content, "Old");
        }
        if (test.deleteTargetFirst) {
            EXPECT_EQ((*editor)->canUndo(), couldUndo) << "nothing written";
        }
        delete canvas;
    }
}

// A change of tool that commits takes the colour shown while typing and the text tool's width.
TEST_F(TextInputTest, aNewTextKeepsTheColourItWasTypedInWhenAnotherToolCommitsIt)
{
    open({});
    AnnotationToolDefaults& defaults = (*editor)->toolDefaults();
    defaults.textColor().set({ 0, 0, 1, 1 });
    canvas->handleTextToolTap({ 30, 30 });
    type("Blue");
    const QColor shown = canvas->activeTextColor();
    (*editor)->activeDrawTool.set(DrawTool::arrow);
    canvas->commitTextIfNeeded();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].color, (RGBAColor { 0, 0, 1, 1 }));
    EXPECT_EQ(shown, QColor::fromRgbF(0, 0, 1, 1));
    EXPECT_EQ(stored()[0].lineWidth, defaults.annotationLineWidth(DrawTool::text));
}

TEST_F(TextInputTest, aCompositionShowsAsTextAndHoldsReturnAndEscapeUntilItIsFixed)
{
    open({});
    canvas->handleTextToolTap({ 60, 40 });
    type("ab");
    compose(QString::fromUtf8("にほ"), 1);
    EXPECT_TRUE(field().hasMarkedText());
    EXPECT_EQ(canvas->state().textContent, u"abにほ");
    EXPECT_EQ(canvas->state().textSelectionRange, (AnnotationTextRange { 3, 0 })) << "the caret inside the composition";

    press(Qt::Key_Return);
    press(Qt::Key_Escape);
    EXPECT_TRUE(canvas->state().textPos) << "neither submitted nor cancelled during the composition";
    EXPECT_TRUE(stored().empty());

    // The editor settling its pending input fixes the composition and commits it.
    ASSERT_TRUE(annotations().commitAnnotationTextInput());
    annotations().commitAnnotationTextInput()();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(std::get<Annotation::Text>(stored()[0].kind).content, "abにほ");
    EXPECT_FALSE(canvas->state().textPos);
}

// Escape ends typing and keeps what was typed, on a screenshot and on a video: a new text or an edit is
// one step that undo takes back, an emptied text goes (one step too), an empty new text adds nothing.
TEST_F(TextInputTest, escapeKeepsWhatWasTypedAsOneStepAndPutsTheTextToolDown)
{
    struct Case {
        const char* name;
        bool edit;
        QString typed;
        std::optional<std::string> kept;
    };
    const std::vector<Case> cases {
        { "new text", false, "Kept", "Kept" },
        { "empty new text", false, "", std::nullopt },
        { "edited text", true, "Replaced", "Replaced" },
        { "emptied text", true, "", std::nullopt },
    };
    for (const MediaKind kind : { MediaKind::screenshot, MediaKind::video }) {
        for (const Case& test : cases) {
            SCOPED_TRACE(std::string(kind == MediaKind::video ? "video, " : "screenshot, ") + test.name);
            // On a video the text is shown now, so that a tap on it edits it.
            label = kind == MediaKind::video ? shownDuring(label, 0, 60, { clipOver(0, 60) }) : annotationOfKind(label.kind);
            open({ label }, kind);
            ASSERT_FALSE((*editor)->canUndo());
            if (test.edit) {
                startEditing(label);
                field().selectAll();
                press(Qt::Key_Backspace);
            } else {
                canvas->handleTextToolTap({ 60, 40 });
            }
            ASSERT_TRUE(canvas->state().textPos);
            type(test.typed);
            press(Qt::Key_Escape);

            EXPECT_FALSE(canvas->state().textPos) << "typing ended";
            EXPECT_FALSE(*pending->hasPendingEdits());
            EXPECT_EQ(*(*editor)->activeDrawTool, DrawTool::select);
            std::vector<std::string> contents;
            for (const Annotation& annotation : stored())
                contents.push_back(std::get<Annotation::Text>(annotation.kind).content);
            std::vector<std::string> expected;
            if (test.edit) {
                if (test.kept)
                    expected = { *test.kept };
            } else {
                expected = { "Old" };
                if (test.kept)
                    expected.push_back(*test.kept);
            }
            EXPECT_EQ(contents, expected);
            if (test.kept) {
                const Uuid keptID = test.edit ? label.id : stored().back().id;
                EXPECT_EQ(*annotations().selectedAnnotationId(), keptID) << "what was typed stays selected";
            }
            const bool changed = test.edit || test.kept;
            ASSERT_EQ((*editor)->canUndo(), changed);
            if (changed) {
                (*editor)->performUndo();
                ASSERT_EQ(stored().size(), 1u);
                EXPECT_EQ(std::get<Annotation::Text>(stored()[0].kind).content, "Old");
                EXPECT_FALSE((*editor)->canUndo()) << "one step";
            }
            delete canvas;
        }
    }
}

TEST_F(TextInputTest, theTextToolSelectsBeforeItEditsAndATapElsewhereCommitsAndSelectsWhatWasHit)
{
    open({ label, box });
    const Point onLabel = canvas->annotationGeometry().viewPoint({ 0.5, 0.5 });
    canvas->handleTextToolTap({ 31, 160 });
    EXPECT_EQ(*annotations().selectedAnnotationId(), box.id) << "no text on top of an annotation";
    EXPECT_FALSE(canvas->state().textPos);
    canvas->handleTextToolTap({ onLabel.x + 2, onLabel.y + 2 });
    EXPECT_EQ(*annotations().selectedAnnotationId(), label.id);
    EXPECT_FALSE(canvas->state().textPos) << "the first tap only selects";

    canvas->handleTextToolTap({ 250, 20 });
    ASSERT_TRUE(canvas->state().textPos);
    type("x");
    canvas->handleTextToolTap({ 31, 160 });
    ASSERT_EQ(stored().size(), 3u);
    EXPECT_EQ(*annotations().selectedAnnotationId(), box.id) << "committed, then the hit selected";
    EXPECT_FALSE(canvas->state().textPos) << "no new text started";
    canvas->handleTextToolTap({ 250, 100 });
    canvas->handleTextToolTap({ 10, 10 });
    EXPECT_FALSE(canvas->state().textPos);
    EXPECT_FALSE(*annotations().selectedAnnotationId());
    EXPECT_EQ(stored().size(), 3u) << "an empty text adds nothing";
}

TEST_F(TextInputTest, onlyAVideoHostIsToldWhichTextIsEdited)
{
    for (const MediaKind kind : { MediaKind::screenshot, MediaKind::video }) {
        SCOPED_TRACE(kind == MediaKind::video ? "video" : "screenshot");
        editingReports.clear();
        open({}, kind);
        canvas->handleTextToolTap({ 60, 40 });
        const Uuid session = canvas->state().textInputSessionID;
        press(Qt::Key_Escape);
        if (kind == MediaKind::video) {
            EXPECT_EQ(editingReports, (std::vector<std::optional<Uuid>> { session, std::nullopt }));
        } else {
            EXPECT_TRUE(editingReports.empty());
        }
        delete canvas;
    }
}

TEST_F(TextInputTest, aReplacedInputNeitherReportsNorKeepsTheCommitOrItsMouseHandling)
{
    open({});
    canvas->handleTextToolTap({ 60, 40 });
    QPointer<AnnotationIMETextView> old = &field();
    AnnotationTextInputBridge::Coordinator& oldCoordinator = canvas->textInputHost()->coordinator();
    type("a");
    canvas->resetTextInputSession(Point { 100, 100 }, u"", std::nullopt);
    EXPECT_NE(&field(), old.data());
    EXPECT_TRUE(old->text().isEmpty()) << "the old input was emptied";
    QTest::keyClicks(old.data(), "stale");
    EXPECT_EQ(canvas->state().textContent, u"");
    QMouseEvent overNewText(QEvent::MouseButtonPress, QPointF(100, 100), inputArea().mapToGlobal(QPointF(100, 100)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_FALSE(oldCoordinator.handleMouseEvent(&inputArea(), &overNewText)) << "the old input no longer takes presses";
    type("b");
    ASSERT_TRUE(annotations().commitAnnotationTextInput());
    annotations().commitAnnotationTextInput()();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(std::get<Annotation::Text>(stored()[0].kind).content, "b");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
    EXPECT_FALSE(annotations().commitAnnotationTextInput());
    EXPECT_FALSE(*pending->hasPendingEdits());
}

TEST_F(TextInputTest, theFieldStaysInsideTheCanvasAndRangesAreClamped)
{
    struct Case {
        const char* name;
        Point origin;
        double fontSize;
        QRectF bounds;
        QRectF expected;
    };
    const std::vector<Case> cases {
        { "past the right edge", { 1000, 10 }, 20, { 0, 0, 800, 600 }, { 799, 10, 260, 29 } },
        { "wide bounds", { 10, 10 }, 10, { 0, 0, 800, 600 }, { 10, 10, 740, 24 } },
        { "left of the canvas", { -40, 10 }, 20, { 0, 0, 800, 600 }, { 0, 10, 740, 29 } },
        { "below the bottom", { 10, 700 }, 40, { 0, 0, 800, 600 }, { 10, 542, 740, 58 } },
        { "narrow bounds", { 50, 10 }, 20, { 0, 0, 100, 600 }, { 50, 10, 260, 29 } },
    };
    open({});
    canvas->handleTextToolTap({ 60, 40 });
    AnnotationTextInputBridge::Coordinator& coordinator = canvas->textInputHost()->coordinator();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AnnotationTextInputBridge bridge = coordinator.parent();
        bridge.origin = test.origin;
        bridge.fontSize = test.fontSize;
        coordinator.update(bridge);
        const QRectF frame = coordinator.textFieldFrame(test.bounds);
        EXPECT_NEAR(frame.x(), test.expected.x(), 1e-9);
        EXPECT_NEAR(frame.y(), test.expected.y(), 1e-9);
        EXPECT_NEAR(frame.width(), test.expected.width(), 1e-9);
        EXPECT_NEAR(frame.height(), test.expected.height(), 1e-9);
    }
    coordinator.forceSyncText(field(), "abcd", { 10, 3 });
    EXPECT_EQ(field().cursorPosition(), 4);
    EXPECT_FALSE(field().hasSelectedText());
    coordinator.setSelection({ 2, 100 }, false);
    EXPECT_EQ(canvas->state().textSelectionRange, (AnnotationTextRange { 2, 2 }));
}

TEST_F(TextInputTest, pressesOverTheTextPlaceTheCaretAndDragsSelectByX)
{
    open({ label, box });
    canvas->handleTextToolTap({ 40, 40 });
    type("Hello");
    const auto layout = AnnotationTextLayout::cached("Hello", canvas->activeTextFontSize(), Qt::white, true);
    const double y = 40 + layout->lineHeight() / 2;
    const double afterTwo = 40 + (layout->textWidth(2) + layout->textWidth(3)) / 2 - 0.5;
    const int two = layout->utf16Offset(afterTwo - 40);
    QTest::mousePress(&inputArea(), Qt::LeftButton, {}, QPointF(afterTwo, y).toPoint());
    EXPECT_EQ(canvas->state().textSelectionRange, (AnnotationTextRange { static_cast<std::size_t>(two), 0 }));
    EXPECT_EQ(field().cursorPosition(), two);
    QTest::mouseRelease(&inputArea(), Qt::LeftButton, {}, QPointF(afterTwo, y).toPoint());

    // A leftward drag from the end, far below the line, selects from the pointer to the press.
    const QPoint end = QPointF(40 + layout->textWidth() + 2, y).toPoint();
    QTest::mousePress(&inputArea(), Qt::LeftButton, {}, end);
    QMouseEvent move(QEvent::MouseMove, QPointF(afterTwo, y + 60), inputArea().mapToGlobal(QPointF(afterTwo, y + 60)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&inputArea(), &move);
    EXPECT_EQ(canvas->state().textSelectionRange, (AnnotationTextRange { static_cast<std::size_t>(two), static_cast<std::size_t>(5 - two) }));
    QTest::mouseRelease(&inputArea(), Qt::LeftButton, {}, QPointF(afterTwo, y + 60).toPoint());
    EXPECT_TRUE(canvas->state().textPos) << "presses over the text stay with the text";

    // A press outside goes to the canvas: the text is committed and the rectangle selected.
    QTest::mouseClick(&inputArea(), Qt::LeftButton, {}, QPoint(31, 160));
    EXPECT_FALSE(canvas->state().textPos);
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_EQ(*annotations().selectedAnnotationId(), box.id);
}

struct Probe {
    QImage image { 200, 80, QImage::Format_ARGB32_Premultiplied };
    explicit Probe(const ActiveTextCanvas& text)
    {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        text.draw(painter);
    }
    bool inked(int x, int y) const { return qAlpha(image.pixel(x, y)) > 40; }
    int inkedInColumn(int x, int fromY, int toY) const
    {
        int count = 0;
        for (int y = fromY; y < toY; ++y)
            count += inked(x, y);
        return count;
    }
};

TEST_F(TextInputTest, theTypedTextDrawsItsCaretSelectionAndUnderlineAsTheRulesSay)
{
    open({});
    // 500 points high at scale 1 with a font size of 0.01: 5 points, drawn at the floor of 8.
    AnnotationCanvasInputs tall = canvas->inputs();
    tall.contentSize = { 300, 500 };
    tall.canvasSize = { 300, 500 };
    canvas->setInputs(tall);
    (*editor)->toolDefaults().annotationFontSize().set(0.01);
    EXPECT_EQ(canvas->activeTextFontSize(), 8);

    const double size = 20;
    const auto blank = AnnotationTextLayout::cached("", size, Qt::red, true);
    const double lineTop = AnnotationCanvasHitTesting::textBox(*blank, { 10, 10 }, false).top();
    const ActiveTextCanvas empty { u"", Qt::red, size, { 0, 0 }, true, { 10, 10 }, false };
    const Probe emptyProbe(empty);
    const int underlineY = static_cast<int>(lineTop + blank->lineHeight() + 3);
    int underlineInk = 0;
    for (int x = 10; x < 80; ++x)
        underlineInk += emptyProbe.inked(x, underlineY) || emptyProbe.inked(x, underlineY + 1) || emptyProbe.inked(x, underlineY - 1);
    EXPECT_GE(underlineInk, 30) << "a dashed underline 60 points long";
    EXPECT_LE(underlineInk, 45);
    EXPECT_FALSE(emptyProbe.inked(75, underlineY)) << "not past 60 points";
    EXPECT_GT(emptyProbe.inkedInColumn(11, 10, underlineY - 2), 5) << "the caret";

    // A visible selection hides the caret: the caret's phase changes nothing; without one it shows.
    const auto image = [](std::u16string text, AnnotationTextRange range, bool caret) {
        return Probe(ActiveTextCanvas { std::move(text), Qt::red, 20, range, caret, { 10, 10 }, false }).image;
    };
    EXPECT_EQ(image(u"Hello", { 1, 2 }, true), image(u"Hello", { 1, 2 }, false));
    EXPECT_NE(image(u"Hello", { 2, 0 }, true), image(u"Hello", { 2, 0 }, false));
    EXPECT_NE(image(u"Hello", { 5, 3 }, true), image(u"Hello", { 5, 3 }, false)) << "a selection of no width shows the caret";
    EXPECT_NE(image(u"Hello", { 1, 2 }, false), image(u"Hello", { 2, 0 }, false)) << "the selection is filled";
}

}
