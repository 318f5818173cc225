#include "app/ui/home/FloatingBarChromeController.h"
#include "app/ui/home/FloatingBarTooltipWindow.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::floatingBarTooltipWindowTests {
namespace {

struct FloatingBarTooltipWindowTest : ::testing::Test {
    int argc = 1;
    char name[20] = "kv_ui_home_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
};

TEST(FloatingBarTooltipWindowPlacement, CentresAboveTheAnchorAndStaysInsideTheFrame)
{
    struct Case {
        const char* name;
        QSize window;
        QRectF anchor;
        QRect expected;
    };
    const QRectF frame(100, 0, 1000, 800);
    const std::vector<Case> cases {
        { "in the middle", { 80, 24 }, { 600, 500, 1, 0 }, { 561, 468, 80, 24 } },
        { "near the left edge", { 80, 24 }, { 110, 500, 1, 0 }, { 100, 468, 80, 24 } },
        { "near the right edge", { 80, 24 }, { 1090, 500, 1, 0 }, { 1020, 468, 80, 24 } },
        { "wider than the frame", { 1200, 24 }, { 600, 500, 1, 0 }, { 100, 468, 1200, 24 } },
        { "anchor with a height", { 40, 20 }, { 300, 300, 1, 40 }, { 281, 272, 40, 20 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FloatingBarTooltipWindow::placement(c.window, c.anchor, frame), c.expected);
    }
}

TEST_F(FloatingBarTooltipWindowTest, PresentShowsThePlainTitleAboveTheAnchorAndHidesWithoutOne)
{
    QWidget bar;
    bar.setGeometry(200, 300, 300, 60);
    bar.show();
    FloatingBarTooltipWindow tooltip(&bar);
    EXPECT_TRUE(tooltip.isWindow());
    EXPECT_EQ(tooltip.windowType(), Qt::ToolTip);
    EXPECT_TRUE(tooltip.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(tooltip.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(tooltip.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(tooltip.alpha(), 0);

    tooltip.present("<b>Stop</b>", QRectF(350, 300, 1, 0));
    EXPECT_EQ(tooltip.alpha(), 1);
    EXPECT_TRUE(tooltip.isVisible());
    EXPECT_EQ(tooltip.label().text(), "<b>Stop</b>") << "markup is shown literally";
    EXPECT_EQ(tooltip.label().textFormat(), Qt::PlainText);
    const QRect shown = tooltip.geometry();
    EXPECT_GE(shown.width(), tooltip.label().fontMetrics().horizontalAdvance("<b>Stop</b>"));
    EXPECT_EQ(shown.bottom() + 1, 300 - 8) << "8 points above the anchor";
    EXPECT_NEAR(shown.center().x(), 350, 1);
    EXPECT_EQ(tooltip.title(), "<b>Stop</b>");

    struct Case {
        const char* name;
        std::optional<std::string> title;
        QRectF anchor;
    };
    for (const Case& c : { Case { "no title", std::nullopt, { 350, 300, 1, 0 } }, Case { "zero-width anchor", "Stop", { 350, 300, 0, 0 } } }) {
        SCOPED_TRACE(c.name);
        tooltip.present("Stop", QRectF(350, 300, 1, 0));
        tooltip.present(c.title, c.anchor);
        EXPECT_EQ(tooltip.alpha(), 0);
        EXPECT_FALSE(tooltip.isVisible());
        EXPECT_EQ(tooltip.title(), std::nullopt);
    }
}

TEST_F(FloatingBarTooltipWindowTest, TheControllerAnchorsAtTheBarWindowsXAndThePillsTop)
{
    QWidget bar;
    bar.setGeometry(200, 300, 300, 80);
    auto* layout = new QVBoxLayout(&bar);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* pill = new QWidget;
    layout->addWidget(pill);
    bar.show();
    QApplication::processEvents();
    auto controller = std::make_shared<FloatingBarChromeController>(bar, pill);
    auto handler = FloatingBarChromeController::tooltipHandler(controller);
    FloatingBarTooltipWindow& tooltip = *controller->tooltipWindow();

    handler("Pause", 100.0);
    EXPECT_EQ(tooltip.alpha(), 1);
    EXPECT_NEAR(tooltip.geometry().center().x(), bar.geometry().x() + 100, 1);
    EXPECT_EQ(tooltip.geometry().bottom() + 1, pill->mapToGlobal(QPoint(0, 0)).y() - 8);
    EXPECT_EQ(tooltip.label().text(), "Pause");

    handler(std::nullopt, std::nullopt);
    EXPECT_EQ(tooltip.alpha(), 0);
    handler("Pause", std::nullopt);
    EXPECT_EQ(tooltip.alpha(), 0);
    EXPECT_EQ(tooltip.title(), std::nullopt);

    // Once the controller is gone its tooltip window goes with it, and the handler does nothing.
    QPointer<FloatingBarTooltipWindow> window = &tooltip;
    controller.reset();
    EXPECT_TRUE(window.isNull());
    handler("Pause", 100.0);
}

TEST_F(FloatingBarTooltipWindowTest, AfterTheBarWindowIsGoneCallsAreIgnored)
{
    auto bar = std::make_unique<QWidget>();
    bar->show();
    FloatingBarChromeController controller(*bar);
    bar.reset();
    EXPECT_EQ(controller.tooltipWindow(), nullptr) << "the tooltip window goes with its bar";
    controller.updateTooltip("Stop", 10.0);
}

}
}
