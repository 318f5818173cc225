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
#include <vector>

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

// The helpers themselves are tested with a given mouse (AreaSelectionPanelsTests); here the home view's
// members follow the pointer where it really is.
TEST_F(HomeViewPointerHelpers, TheMembersActAtThePointerAsItIsNow)
{
    auto leftPanel = panel({ 0, 0, 400, 300 });
    auto rightPanel = panel({ 400, 0, 400, 300 });
    const std::vector<OverlayPanel*> panels { leftPanel.get(), rightPanel.get() };
    test::PanelMoveRecorder recorder;
    recorder.watch(*leftPanel);
    recorder.watch(*rightPanel);

    QCursor::setPos(QPoint(400, 40));
    EXPECT_EQ(HomeView::areaSelectionPanelUnderMouse(panels), rightPanel.get());
    HomeView::postSyntheticMouseMovedForCursorRefresh(panels);
    EXPECT_EQ(recorder.count(*rightPanel), 1) << "sent at once, not left in the queue";
    EXPECT_EQ(recorder.count(*leftPanel), 0);

    QCursor::setPos(QPoint(399, 40));
    EXPECT_EQ(HomeView::areaSelectionPanelUnderMouse(panels), leftPanel.get());
    HomeView::postSyntheticMouseMovedForCursorRefresh(panels);
    EXPECT_EQ(recorder.count(*leftPanel), 1);
    EXPECT_EQ(recorder.count(*rightPanel), 1);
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
