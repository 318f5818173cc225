#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/Utilities/CursorStack.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QGuiApplication>
#include <QTest>

#include <vector>

namespace kestrovane::CursorStackTests {

using CursorStackTest = test::KitTest;

TEST_F(CursorStackTest, PopsOnlyWhatEachOwnerPushedInAnyOrder)
{
    CursorStack stack;
    const auto base = QGuiApplication::overrideCursor();
    const auto resize = stack.push(QCursor(Qt::SizeHorCursor));
    const auto cross = stack.push(QCursor(Qt::CrossCursor));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    // The lower one goes first: the upper one stays shown.
    stack.pop(resize);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    stack.pop(resize);
    EXPECT_EQ(stack.depth(), 1u);
    stack.pop(cross);
    EXPECT_EQ(stack.depth(), 0u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), base);
}

TEST_F(CursorStackTest, AHoldPushesOnceAndLetsGoWhenItEnds)
{
    CursorStack stack;
    {
        CursorHold hold(Qt::SizeHorCursor, stack);
        hold.hold();
        hold.hold();
        EXPECT_EQ(stack.depth(), 1u);
        EXPECT_EQ(stack.topShape(), Qt::SizeHorCursor);
        hold.release();
        hold.release();
        EXPECT_EQ(stack.depth(), 0u);
        hold.hold();
    }
    EXPECT_EQ(stack.depth(), 0u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(CursorStackTest, ToolbarFocusRunsReturnAndSpaceApartAndLeavesKeysWithoutAnAction)
{
    QWidget window;
    auto* control = new QWidget(&window);
    int activations = 0;
    int spaces = 0;
    std::vector<bool> focus;
    new EditorToolbarKeyboardFocus(*control, 8, { [&] { ++activations; }, [&] { ++spaces; }, [&](bool focused) { focus.push_back(focused); } });
    auto* silent = new QWidget(&window);
    new EditorToolbarKeyboardFocus(*silent, 8, {});
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    silent->setFocus(Qt::TabFocusReason);
    focus.clear();
    control->setFocus(Qt::TabFocusReason);
    QTest::keyClick(control, Qt::Key_Return);
    QTest::keyClick(control, Qt::Key_Space);
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(spaces, 2);
    silent->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(focus, (std::vector<bool> { true, false }));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QCoreApplication::sendEvent(silent, &space);
    EXPECT_FALSE(space.isAccepted());
}

}
