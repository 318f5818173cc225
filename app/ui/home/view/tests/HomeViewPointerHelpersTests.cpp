#include "app/ui/home/view/HomeView.h"

#include "app/ui/home/overlay/CrosshairHostingView.h"
#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/selection/tests/PanelMoveRecorder.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace kestrovane::homeViewPointerHelpersTests {
namespace {

class HomeViewPointerHelpers : public ::testing::Test {
protected:
    int argc = 1;
    char name[24] = "pointer-helpers-tests";
    char* argv[1] = { name };
    QApplication application { argc, argv };

    static std::unique_ptr<OverlayPanel> panel(const QRect& frame) { return test::framedPanel(frame); }
};

TEST_F(HomeViewPointerHelpers, TheSyntheticMoveReachesThePanelUnderThePointerAndNothingElse)
{
    const QRect left { 0, 0, 400, 300 };
    const QRect right { 400, 0, 400, 300 };
    struct Case {
        const char* name;
        QPoint pointer;
        int leftMoves;
        int rightMoves;
    };
    const Case cases[] = {
        { "over the left panel", { 100, 120 }, 1, 0 },
        { "over the right panel's first column", { 400, 40 }, 0, 1 },
        { "below both, no window active", { 100, 900 }, 0, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto leftPanel = panel(left);
        auto rightPanel = panel(right);
        test::PanelMoveRecorder recorder;
        recorder.watch(*leftPanel);
        recorder.watch(*rightPanel);
        QCursor::setPos(testCase.pointer);

        EXPECT_EQ(HomeView::areaSelectionPanelUnderMouse({ leftPanel.get(), rightPanel.get() }),
            testCase.rightMoves ? rightPanel.get() : leftPanel.get());
        HomeView::postSyntheticMouseMovedForCursorRefresh({ leftPanel.get(), rightPanel.get() });

        // Delivered before the call returns, so nothing waits in the queue for a later turn.
        EXPECT_EQ(recorder.count(*leftPanel), testCase.leftMoves);
        EXPECT_EQ(recorder.count(*rightPanel), testCase.rightMoves);
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(recorder.count(*leftPanel) + recorder.count(*rightPanel), testCase.leftMoves + testCase.rightMoves);
    }
}

TEST_F(HomeViewPointerHelpers, TheCursorResetDropsEveryOverrideAndGivesEachPanelItsCursorAgain)
{
    auto first = panel({ 0, 0, 400, 300 });
    auto second = panel({ 400, 0, 400, 300 });
    auto* firstContent = new CrosshairHostingView(new QWidget);
    auto* secondContent = new CrosshairHostingView(new QWidget);
    first->setContentView(firstContent);
    second->setContentView(secondContent);
    firstContent->setCursor(Qt::CrossCursor);
    secondContent->setCursor(Qt::WaitCursor);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);

    HomeView::applyAreaSelectionCursor({ first.get(), second.get() });

    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(firstContent->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(secondContent->cursor().shape(), Qt::ArrowCursor);
    HomeView::applyAreaSelectionCursor({});
    EXPECT_EQ(HomeView::areaSelectionPanelUnderMouse({}), nullptr);
}

}
}
