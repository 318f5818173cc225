#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovane::annotationCanvasKeyMonitorTests {

struct AnnotationCanvasKeyMonitorTest : ::testing::Test {
    int argc = 1;
    char name[40] = "kv_ui_annotation_canvas_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
};

TEST_F(AnnotationCanvasKeyMonitorTest, SwallowsOnlyWhatItsHandlerUsedAndOnlyInItsWindow)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    std::vector<int> asked;
    std::vector<QWidget*> receivers;
    new AnnotationCanvasKeyMonitor([&](QKeyEvent& event, QWidget& receiver) {
        asked.push_back(event.key());
        receivers.push_back(&receiver);
        return event.key() == Qt::Key_A;
    }, &window);
    QWidget other;
    auto* otherField = new QLineEdit(&other);
    window.show();
    other.show();

    QTest::keyClick(field, Qt::Key_A);
    QTest::keyClick(field, Qt::Key_B);
    EXPECT_EQ(field->text(), "b");
    // Each press is asked about once.
    EXPECT_EQ(asked, (std::vector<int> { Qt::Key_A, Qt::Key_B }));
    EXPECT_EQ(receivers, (std::vector<QWidget*> { field, field }));

    QTest::keyClick(otherField, Qt::Key_A);
    EXPECT_EQ(otherField->text(), "a");
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(AnnotationCanvasKeyMonitorTest, StopsWatchingWhenItGoes)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* monitor = new AnnotationCanvasKeyMonitor([](QKeyEvent&, QWidget&) { return true; }, &window);
    window.show();
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), "");
    delete monitor;
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), "a");
}

// A window shortcut on the key fires before the press is delivered, unless the monitor claims the press.
TEST_F(AnnotationCanvasKeyMonitorTest, AClaimedPressWinsOverAWindowShortcutOnTheSameKey)
{
    struct Case {
        const char* name;
        bool claims;
        bool takes;
        int triggered;
        // How often the press came to onKeyDown at the focused field.
        int asked;
    };
    for (const auto& item : {
             Case { "claimed and taken", true, true, 0, 1 },
             Case { "claimed but left", true, false, 0, 1 },
             Case { "not claimed", false, true, 1, 0 },
         }) {
        SCOPED_TRACE(item.name);
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* action = new QAction(&window);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal));
        window.addAction(action);
        int triggered = 0;
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        int asked = 0;
        std::vector<QWidget*> claimedAt;
        new AnnotationCanvasKeyMonitor(
            [&](QKeyEvent& event, QWidget& receiver) {
                asked += event.key() == Qt::Key_Equal && &receiver == field;
                return item.takes;
            },
            &window,
            [&](const QKeyEvent& event, QWidget& receiver) {
                if (event.key() == Qt::Key_Equal)
                    claimedAt.push_back(&receiver);
                return item.claims;
            });
        window.show();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(field, Qt::Key_Equal, Qt::ControlModifier);
        EXPECT_EQ(triggered, item.triggered);
        ASSERT_FALSE(claimedAt.empty());
        EXPECT_EQ(claimedAt.front(), field);
        EXPECT_EQ(asked, item.asked);
    }
}

// Asked before the shortcuts, the monitor's answer decides both the window's shortcut and the press,
// and each press is asked about once.
TEST_F(AnnotationCanvasKeyMonitorTest, AskedBeforeTheShortcutsItsAnswerDecidesThePress)
{
    struct Case {
        const char* name;
        QKeySequence shortcut;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool takes;
        int triggered;
        QString typed;
    };
    // A line edit wants its printable keys before any shortcut; Ctrl-= it leaves to them.
    const QKeySequence ctrlEqual(Qt::CTRL | Qt::Key_Equal);
    for (const auto& item : {
             Case { "taken over a shortcut", ctrlEqual, Qt::Key_Equal, Qt::ControlModifier, true, 0, "" },
             Case { "left to a shortcut", ctrlEqual, Qt::Key_Equal, Qt::ControlModifier, false, 1, "" },
             Case { "taken without a shortcut", QKeySequence(), Qt::Key_X, Qt::NoModifier, true, 0, "" },
             Case { "left to the field", QKeySequence(), Qt::Key_X, Qt::NoModifier, false, 0, "x" },
         }) {
        SCOPED_TRACE(item.name);
        QWidget window;
        auto* field = new QLineEdit(&window);
        auto* action = new QAction(&window);
        action->setShortcut(item.shortcut);
        window.addAction(action);
        int triggered = 0;
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        int asked = 0;
        new AnnotationCanvasKeyMonitor(
            [&](QKeyEvent& event, QWidget&) {
                asked += event.key() == item.key;
                return item.takes && event.key() == item.key;
            },
            &window, AnnotationCanvasKeyMonitor::Timing::beforeShortcuts);
        window.show();
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        QTest::keyClick(field, item.key, item.modifiers);
        EXPECT_EQ(triggered, item.triggered);
        EXPECT_EQ(field->text(), item.typed);
        EXPECT_EQ(asked, 1);
    }
}

// A press no shortcut question came before is asked about as it arrives; a press the focused widget
// leaves to its parents is still the one press.
TEST_F(AnnotationCanvasKeyMonitorTest, AskedBeforeTheShortcutsEachPressIsAskedOnce)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* plain = new QWidget(&window);
    plain->setFocusPolicy(Qt::StrongFocus);
    std::vector<QWidget*> receivers;
    bool takes = true;
    new AnnotationCanvasKeyMonitor(
        [&](QKeyEvent&, QWidget& receiver) {
            receivers.push_back(&receiver);
            return takes;
        },
        &window, AnnotationCanvasKeyMonitor::Timing::beforeShortcuts);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The one event sent twice is two presses.
    QKeyEvent direct(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
    QApplication::sendEvent(field, &direct);
    QApplication::sendEvent(field, &direct);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(receivers, (std::vector<QWidget*> { field, field }));

    takes = false;
    receivers.clear();
    plain->setFocus();
    QTest::keyClick(plain, Qt::Key_F5);
    EXPECT_EQ(receivers, (std::vector<QWidget*> { plain }));
}

// What a press does may take the monitor down with it; the press still ends as the answer said.
TEST_F(AnnotationCanvasKeyMonitorTest, AMonitorTheAnswerTakesDownLeavesThePressAlone)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    AnnotationCanvasKeyMonitor* monitor = nullptr;
    int asked = 0;
    monitor = new AnnotationCanvasKeyMonitor(
        [&](QKeyEvent&, QWidget&) {
            ++asked;
            delete monitor;
            return false;
        },
        &window, AnnotationCanvasKeyMonitor::Timing::beforeShortcuts);
    window.show();
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(field, Qt::Key_Z);
    QTest::keyClick(field, Qt::Key_Z);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(field->text(), "zz");
}

}
