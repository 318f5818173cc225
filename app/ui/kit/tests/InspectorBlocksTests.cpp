#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidDropdownTriggerContent.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroup.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidGroupHeader.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidMenuSurface.h"
#include "app/ui/kit/DesignSystem/Components/SidebarHoverBackground.h"
#include "app/ui/kit/DesignSystem/Components/SidebarNestedHeader.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <numbers>
#include <string>
#include <vector>

namespace kestrovane::inspectorBlocksTests {
namespace {

// A fixed-size widget standing in for a row or a control.
QWidget* block(int width, int height, QColor colour = Qt::red)
{
    auto* widget = new QWidget;
    widget->setFixedSize(width, height);
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, colour);
    widget->setPalette(colours);
    return widget;
}

// A window holding one widget at its top leading corner.
struct Window {
    QWidget window;
    explicit Window(QWidget* content)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignTop);
        window.resize(420, 320);
        test::showActive(window);
    }
};

using InspectorBlocksTest = test::SteppedKitTest;

TEST_F(InspectorBlocksTest, AGroupShowsItsTitleInUpperCaseOverItsCentredColumn)
{
    auto* wide = block(200, 30);
    auto* narrow = block(100, 20);
    auto* group = new LiquidGroup("Background image", { wide, narrow });
    Window window(group);
    const QLabel* title = group->header()->titleLabel();
    EXPECT_EQ(title->text(), "BACKGROUND IMAGE");
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->font().letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_NEAR(title->font().letterSpacing(), 0.4, 1.0 / 64) << "kept in 64ths of a point";
    EXPECT_EQ(title->palette().color(QPalette::WindowText), DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    EXPECT_EQ(title->mapTo(group, QPoint()).x(), 2) << "2 points in";
    EXPECT_FALSE(group->hasAccessory());
    EXPECT_EQ(group->header()->width(), title->sizeHint().width() + 2) << "the natural width alone";
    const QPoint first = wide->mapTo(group, QPoint());
    const QPoint second = narrow->mapTo(group, QPoint());
    EXPECT_EQ(first.y(), group->header()->geometry().bottom() + 1 + 12);
    EXPECT_EQ(second.y(), first.y() + 30 + 12);
    EXPECT_EQ(first.x(), 0) << "the column at the leading edge";
    EXPECT_EQ(second.x() + 50, first.x() + 100) << "centred on the widest";
}

TEST_F(InspectorBlocksTest, AGroupWithAnItemThatGrowsIsAsWideAsTheGroupAndCentresTheRestOnIt)
{
    auto* growing = block(100, 30);
    growing->setMinimumWidth(0);
    growing->setMaximumWidth(QWIDGETSIZE_MAX);
    growing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* fixed = block(100, 20);
    auto* group = new LiquidGroup("Frame", { growing, fixed });
    group->setFixedWidth(320);
    Window window(group);
    EXPECT_EQ(group->contentColumn()->width(), 320);
    EXPECT_EQ(growing->geometry(), QRect(0, growing->y(), 320, 30)) << "the growing item takes the whole width";
    EXPECT_EQ(fixed->geometry().center().x(), group->contentColumn()->rect().center().x()) << "the fixed one is centred on it";
}

TEST_F(InspectorBlocksTest, AnAccessorySitsAtTheTrailingEdgeOfAFullWidthHeader)
{
    auto* accessory = block(24, 16, Qt::blue);
    auto* group = new LiquidGroup("Shortcuts", accessory, { block(300, 20) });
    group->setFixedWidth(300);
    Window window(group);
    EXPECT_TRUE(group->hasAccessory());
    EXPECT_EQ(group->header()->width(), 300);
    EXPECT_EQ(accessory->geometry().right(), 299);
    EXPECT_EQ(accessory->geometry().center().y(), group->header()->rect().center().y());
    EXPECT_EQ(group->header()->titleLabel()->width(), 298) << "the title keeps the whole width";
    EXPECT_FALSE(LiquidGroupHeader("Alone").hasAccessory());
}

TEST_F(InspectorBlocksTest, AMenuSurfaceIsExactlyItsWidthWithSixPointsAboveAndBelow)
{
    auto* empty = new LiquidMenuSurface(240, {});
    Window window(empty);
    EXPECT_EQ(empty->surfaceRect().size(), QSizeF(240, 12)) << "an empty surface";
    const QImage picture = empty->grab().toImage();
    const QPointF middle = empty->surfaceRect().center();
    EXPECT_GT(qAlpha(picture.pixel(middle.toPoint())), 200) << "its plate is drawn";
    const QPoint belowPlate(int(middle.x()), int(empty->surfaceRect().bottom()) + 12);
    EXPECT_GT(qAlpha(picture.pixel(belowPlate)), 0) << "its shadow is cast below";

    auto* divider = new LiquidMenuDivider;
    auto* wide = block(300, 30, Qt::red);
    auto* rows = new LiquidMenuSurface(240, { block(240, 28, Qt::green), divider, wide });
    Window menu(rows);
    EXPECT_EQ(rows->surfaceRect().size(), QSizeF(240, 6 + 28 + 1 + 30 + 6));
    EXPECT_EQ(divider->lineRect(), QRectF(8, 0, 224, 1));
    // The wide row is cut at the surface's edge and at its rounded corners.
    const QRegion clip = rows->column()->mask();
    EXPECT_FALSE(clip.contains(QPoint(245, 40)));
    EXPECT_TRUE(clip.contains(QPoint(235, 40)));
    EXPECT_FALSE(clip.contains(QPoint(1, 1)));
    EXPECT_TRUE(clip.contains(QPoint(120, 1)));
    test::saveScreenshot(menu.window.grab().toImage(), "menu-surface");
}

LiquidDropdownTriggerContent::Configuration trigger(std::string title, std::vector<std::string> reserved = {})
{
    return { .title = std::move(title), .reservedTitles = std::move(reserved) };
}

TEST_F(InspectorBlocksTest, APresentedTriggerTakesThePresentedFillEvenWhileHovered)
{
    auto configuration = trigger("16:9");
    auto* content = new LiquidDropdownTriggerContent(configuration, block(14, 14));
    Window window(content);
    EXPECT_EQ(content->controlFill().alpha(), 0) << "clear at rest";
    configuration.isHovering = true;
    content->setConfiguration(configuration);
    driver.run(600);
    EXPECT_EQ(content->controlFill(), DS::Colors::toQColor(DS::Glass::Floating::controlFillHover));
    EXPECT_EQ(content->foreground(), DS::Colors::resolved(DS::Colors::System::secondaryLabel));
    configuration.isPresented = true;
    content->setConfiguration(configuration);
    driver.run(600);
    EXPECT_EQ(content->controlFill(), DS::Colors::toQColor(DS::Glass::Floating::controlFill));
    EXPECT_EQ(content->foreground(), DS::Colors::resolved(DS::Colors::System::label));
    EXPECT_DOUBLE_EQ(content->chevronAngle(), std::numbers::pi);
    EXPECT_TRUE(content->findChildren<QLabel*>().empty()) << "the title is drawn, not a widget of its own";
}

TEST_F(InspectorBlocksTest, TheTitleSlotKeepsTheWidestReservedTitle)
{
    const std::vector<std::string> reserved { "16:9", "Freeform", "1:1", "Freeform" };
    auto* content = new LiquidDropdownTriggerContent(trigger("1:1", reserved), block(14, 14));
    Window window(content);
    const int reservedWidth = content->sizeHint().width();
    content->setConfiguration(trigger("16:9", reserved));
    EXPECT_EQ(content->sizeHint().width(), reservedWidth) << "between reserved titles";
    content->setConfiguration(trigger("A much wider title", reserved));
    EXPECT_GT(content->sizeHint().width(), reservedWidth);
    auto untitled = trigger("1:1", reserved);
    untitled.showsTitle = false;
    content->setConfiguration(untitled);
    EXPECT_EQ(content->sizeHint().width(), 10 + 14 + 4 + int(DS::Icon::chevron().pixelSize()) + 10) << "reserved titles do not count";
    EXPECT_TRUE(content->titleRect().isNull());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(content);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->childCount(), 1) << "only the leading widget; the reserved titles are never read";
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
}

TEST_F(InspectorBlocksTest, ALongTitleShrinksThenIsCutShortOnOneLine)
{
    auto* content = new LiquidDropdownTriggerContent(trigger("Annotation motion"), block(14, 14));
    Window window(content);
    const QFont natural = LiquidDropdownTriggerContent::titleFont();
    const qreal full = QFontMetricsF(natural).horizontalAdvance("Annotation motion");
    const auto [fits, fitsText] = content->shownTitle(full);
    EXPECT_EQ(fits.pixelSize(), natural.pixelSize());
    EXPECT_EQ(fitsText, "Annotation motion");
    const auto [shrunk, shrunkText] = content->shownTitle(full * 0.9);
    EXPECT_LT(shrunk.pixelSize(), natural.pixelSize());
    EXPECT_GE(shrunk.pixelSize(), int(natural.pixelSize() * 0.82));
    EXPECT_EQ(shrunkText, "Annotation motion");
    const auto [smallest, cut] = content->shownTitle(full * 0.5);
    EXPECT_EQ(smallest.pixelSize(), int(std::floor(natural.pixelSize() * 0.82)));
    EXPECT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
}

TEST_F(InspectorBlocksTest, ASidebarRowWashesAndOutlinesOnlyWhileHoveredAndKeepsItsClicks)
{
    struct Row final : QWidget {
        int presses = 0;
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    auto* row = new Row;
    row->setFixedSize(200, 32);
    SidebarHoverBackground* hover = sidebarHover(*row, 8);
    Window window(row);
    const QImage rest = row->grab().toImage();
    EXPECT_EQ(rest.pixel(100, 16), rest.pixel(100, 0)) << "at rest the row draws as its content";
    QEnterEvent enter(QPointF(100, 16), QPointF(100, 16), row->mapToGlobal(QPointF(100, 16)));
    QApplication::sendEvent(row, &enter);
    driver.run(400);
    EXPECT_DOUBLE_EQ(hover->amount(), 1);
    const QImage hovered = row->grab().toImage();
    EXPECT_GT(qRed(hovered.pixel(100, 16)), qRed(rest.pixel(100, 16)) + 20) << "the white wash";
    EXPECT_NE(hovered.pixel(100, 0), hovered.pixel(100, 16)) << "the outline";
    QTest::mouseClick(window.window.windowHandle(), Qt::LeftButton, {}, row->mapTo(&window.window, QPoint(100, 16)));
    EXPECT_EQ(row->presses, 1) << "the wash takes no click";
    QTest::mouseClick(window.window.windowHandle(), Qt::LeftButton, {}, row->mapTo(&window.window, QPoint(0, 0)));
    EXPECT_EQ(row->presses, 1) << "a cut corner is outside the row";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    driver.run(400);
    EXPECT_DOUBLE_EQ(hover->amount(), 0);
    SidebarNestedHeader header("Zoom span");
    EXPECT_EQ(header.text(), "Zoom span");
    EXPECT_EQ(header.font(), DS::Typography::label());
    EXPECT_EQ(header.palette().color(QPalette::WindowText), DS::Colors::resolved(DS::Colors::System::label));
}

TEST_F(InspectorBlocksTest, ScreenshotsOfGroupsAndTriggers)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(10);
    auto* rest = new LiquidDropdownTriggerContent(trigger("16:9", { "Freeform" }), block(14, 14, Qt::white));
    auto hoveredConfiguration = trigger("Freeform");
    hoveredConfiguration.isHovering = true;
    auto* hovered = new LiquidDropdownTriggerContent(hoveredConfiguration, block(14, 14, Qt::white));
    auto openConfiguration = trigger("Fade");
    openConfiguration.isPresented = true;
    auto* open = new LiquidDropdownTriggerContent(openConfiguration, block(14, 14, Qt::white));
    layout->addWidget(new LiquidGroup("Crop", { rest, hovered, open }));
    layout->addWidget(new LiquidGroup("Shortcuts", block(20, 14, Qt::gray), { block(260, 24, Qt::darkGray) }));
    Window window(column);
    driver.run(600);
    test::saveScreenshot(window.window.grab().toImage(), "groups-and-triggers");
}

}
}
