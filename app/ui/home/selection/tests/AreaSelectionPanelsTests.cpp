#include "app/ui/home/selection/AreaSelectionPanels.h"

#include "app/ui/home/overlay/OverlayPanel.h"
#include "app/ui/home/selection/tests/PanelMoveRecorder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace kestrovane::areaSelectionPanelsTests {
namespace {

class AreaSelectionPanelsTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[24] = "area-panels-tests";
    char* argv[1] = { name };
    QApplication application { argc, argv };

    static std::unique_ptr<OverlayPanel> panel(const QRect& frame) { return test::framedPanel(frame); }
};

TEST_F(AreaSelectionPanelsTest, ThePanelUnderTheMouseIsTheOneHoldingItElseTheMainScreensElseTheFirst)
{
    const QRect mainFrame = QGuiApplication::primaryScreen()->geometry();
    const QRect right { mainFrame.right() + 1, 0, 640, 480 };
    const QRect far { mainFrame.right() + 2000, 0, 640, 480 };
    auto rightPanel = panel(right);
    auto mainPanel = panel(mainFrame);
    auto farPanel = panel(far);

    struct Case {
        const char* name;
        std::vector<OverlayPanel*> panels;
        QPoint mouse;
        OverlayPanel* expected;
    };
    const Case cases[] = {
        { "the panel holding the mouse", { rightPanel.get(), mainPanel.get() }, right.center(), rightPanel.get() },
        { "the first holding it among several", { mainPanel.get(), rightPanel.get() }, mainFrame.center(), mainPanel.get() },
        { "off every panel: the main screen's", { rightPanel.get(), mainPanel.get() }, QPoint(-5000, -5000), mainPanel.get() },
        { "off every panel, none on the main screen: the first", { farPanel.get(), rightPanel.get() }, QPoint(-5000, -5000), farPanel.get() },
        { "no panels", {}, mainFrame.center(), nullptr },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AreaSelectionPanels::panelUnderMouse(testCase.panels, testCase.mouse), testCase.expected);
    }
}

TEST_F(AreaSelectionPanelsTest, TheSyntheticMoveReachesOnlyThePanelUnderThePointer)
{
    const QRect left { 0, 0, 400, 300 };
    const QRect right { 400, 0, 400, 300 };
    struct Case {
        const char* name;
        QPoint mouse;
        int leftMoves;
        int rightMoves;
    };
    const Case cases[] = {
        { "over the left panel", { 100, 120 }, 1, 0 },
        { "over the right panel", { 650, 40 }, 0, 1 },
        { "over neither, with no active window", { 100, 900 }, 0, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto leftPanel = panel(left);
        auto rightPanel = panel(right);
        test::PanelMoveRecorder recorder;
        recorder.watch(*leftPanel);
        recorder.watch(*rightPanel);

        // Sent, not posted: it has arrived when the call returns.
        AreaSelectionPanels::sendSyntheticMouseMoveForCursorRefresh({ leftPanel.get(), rightPanel.get() }, testCase.mouse);

        EXPECT_EQ(recorder.count(*leftPanel), testCase.leftMoves);
        EXPECT_EQ(recorder.count(*rightPanel), testCase.rightMoves);
        for (const auto& [window, moves] : recorder.moves) {
            if (moves.count) {
                EXPECT_EQ(moves.lastGlobal, QPointF(testCase.mouse));
            }
        }
    }
}

}
}
