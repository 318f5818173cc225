#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidBorderTile.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCursorTile.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::liquidThumbnailTilesTests {
namespace {

using LiquidThumbnailTilesTest = test::SteppedKitTest;

constexpr RGBAColor red { 1, 0, 0, 1 };

bool isRed(const QColor& colour) { return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60; }

// A tile of 92 points square: its card lies at (6, 6) with a side of 80, the preview's region at (7, 7)
// with a side of 78.
QImage rendered(QWidget& tile, QColor background = Qt::transparent)
{
    tile.resize(92, 92);
    QImage image = test::transparentCanvas(92, 92);
    image.fill(background);
    tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void hover(QWidget& tile)
{
    QEnterEvent enter(QPointF(40, 40), QPointF(40, 40), tile.mapToGlobal(QPointF(40, 40)));
    QApplication::sendEvent(&tile, &enter);
}

// A parent that counts the keys reaching it.
class KeyRecorder final : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

TEST_F(LiquidThumbnailTilesTest, EachBorderStyleShowsItsFrameAtThePreviewsVisibleCorner)
{
    // With the inspector's inset of 14 the preview ends 14 points before the region's right edge, at
    // x = 7 + 78 - 14 = 71; the row through y = 40 crosses its right frame from there inwards.
    struct Case {
        LiquidBorderTilePreviewStyle style;
        const char* name;
        int redFrom, redTo;
    };
    const std::vector<Case> cases {
        { LiquidBorderTilePreviewStyle::outline, "outline", 69, 70 },
        { LiquidBorderTilePreviewStyle::glass, "glass", 65, 70 },
        { LiquidBorderTilePreviewStyle::matte, "matte", 62, 70 },
        { LiquidBorderTilePreviewStyle::inset, "inset", 64, 65 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LiquidBorderTile tile(false, test.style, red, {}, 14);
        const QImage image = rendered(tile);
        for (int x = test.redFrom - 3; x <= 72; ++x) {
            SCOPED_TRACE(x);
            EXPECT_EQ(isRed(image.pixelColor(x, 40)), x >= test.redFrom && x <= test.redTo);
        }
        // Right of and below the preview the card shows, not the preview.
        EXPECT_FALSE(isRed(image.pixelColor(78, 40)));
        EXPECT_FALSE(isRed(image.pixelColor(40, 78)));
    }
}

TEST_F(LiquidThumbnailTilesTest, WithoutAnInsetTheWholePreviewShowsClippedByTheRegionsCorners)
{
    LiquidBorderTile tile(false, LiquidBorderTilePreviewStyle::outline, red, {}, 0);
    const QImage image = rendered(tile);
    // The outline's 2-point frame along every side of the region (7 to 84).
    for (const QPoint point : { QPoint(7, 46), QPoint(84, 46), QPoint(46, 7), QPoint(46, 84) })
        EXPECT_TRUE(isRed(image.pixelColor(point))) << point.x() << "," << point.y();
    EXPECT_FALSE(isRed(image.pixelColor(46, 46)));
    // The region's radius-13 corner cuts the preview's square corner away.
    EXPECT_FALSE(isRed(image.pixelColor(8, 8)));
    EXPECT_FALSE(isRed(image.pixelColor(83, 83)));
}

TEST_F(LiquidThumbnailTilesTest, AnActiveHoveredTileShowsTheActiveCardWithTheHoverShadow)
{
    LiquidCursorTile active(true, {}, {}, 24);
    LiquidCursorTile both(true, {}, {}, 24);
    LiquidCursorTile hoveredOnly(false, {}, {}, 24);
    hover(both);
    hover(hoveredOnly);
    driver.run(400);
    EXPECT_TRUE(both.isHovered());
    EXPECT_DOUBLE_EQ(both.hoverAmount(), 1);
    const QColor dark(28, 28, 30);
    const QImage activeImage = rendered(active, dark);
    const QImage bothImage = rendered(both, dark);
    // Inside, the active card wins over the hover fill (the glass's faint shadow barely shows through);
    // below the card the hover shadow darkens the ground.
    EXPECT_NEAR(bothImage.pixelColor(46, 46).lightness(), activeImage.pixelColor(46, 46).lightness(), 2);
    EXPECT_LT(bothImage.pixelColor(46, 88).lightness(), activeImage.pixelColor(46, 88).lightness());
    EXPECT_LT(rendered(hoveredOnly, dark).pixelColor(46, 46).lightness(), bothImage.pixelColor(46, 46).lightness());
}

TEST_F(LiquidThumbnailTilesTest, SpaceAndReturnOnAFocusedTileTapOnceAndGoNoFurther)
{
    KeyRecorder parent;
    int taps = 0;
    auto* layout = new QHBoxLayout(&parent);
    auto* tile = new LiquidBorderTile(false, LiquidBorderTilePreviewStyle::glass, red, [&] { ++taps; }, 14);
    auto* field = new QLineEdit;
    layout->addWidget(tile);
    layout->addWidget(field);
    parent.resize(240, 120);
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    EXPECT_EQ(tile->focusPolicy(), Qt::StrongFocus);
    tile->setFocus();
    QTest::keyClick(tile, Qt::Key_Space);
    EXPECT_EQ(taps, 1);
    QTest::keyClick(tile, Qt::Key_Return);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(parent.keys, 0);
    // A click taps too, once.
    QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
    EXPECT_EQ(taps, 3);
    // The tile keeps a square card across its cell.
    EXPECT_TRUE(tile->hasHeightForWidth());
    EXPECT_EQ(tile->heightForWidth(70), 70);
}

TEST_F(LiquidThumbnailTilesTest, TheRingShowsOnlyWithFocusAndVisibleFocus)
{
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* tile = new LiquidCursorTile(false, {}, {}, 24, &window);
    field->setGeometry(0, 0, 100, 30);
    tile->setGeometry(0, 40, 80, 80);
    window.resize(200, 140);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(tile->focusModifier().ringOpacity(), 0);
    // Focus without visible focus rings.
    tile->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    ASSERT_TRUE(tile->hasFocus());
    EXPECT_EQ(tile->focusModifier().ringOpacity(), 0);
    // Visible rings without focus, then both.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(tile->hasFocus());
    EXPECT_TRUE(DSFocusRingVisibility::shared().isKeyboardFocusVisible());
    EXPECT_DOUBLE_EQ(tile->focusModifier().ringOpacity(), 0.62);
    EXPECT_DOUBLE_EQ(tile->focusModifier().lineWidth(), 1.5);
    EXPECT_DOUBLE_EQ(tile->focusModifier().shape().cornerRadius, 13);
    field->setFocus();
    EXPECT_EQ(tile->focusModifier().ringOpacity(), 0);
}

TEST_F(LiquidThumbnailTilesTest, TheAccessibleValueAndStateFollowTheActiveChoiceAndTheHelpStaysPlain)
{
    QWidget window;
    auto* tile = new LiquidBorderTile(false, LiquidBorderTilePreviewStyle::matte, red, {}, 14, &window);
    tile->setAccessibleName("Matte");
    tile->setHelpText("Use a <b>heavy</b> frame");
    window.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(tile);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Matte");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Not selected");
    EXPECT_FALSE(accessible->state().selected);
    EXPECT_EQ(accessible->text(QAccessible::Description), "Use a <b>heavy</b> frame");
    EXPECT_EQ(tile->toolTip(), "Use a &lt;b&gt;heavy&lt;/b&gt; frame");
    tile->setActive(true);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Selected");
    EXPECT_TRUE(accessible->state().selected);
}

TEST_F(LiquidThumbnailTilesTest, ACursorTileFramesItsGlyphInTheMiddleOfItsCard)
{
    std::vector<QRectF> drawnIn;
    LiquidCursorTile tile(false, {}, [&](QPainter& painter, const QRectF& square) {
        drawnIn.push_back(square);
        painter.fillRect(square, Qt::red);
    }, 28);
    const QImage image = rendered(tile);
    ASSERT_EQ(drawnIn.size(), 1u);
    EXPECT_EQ(drawnIn.front(), QRectF(32, 32, 28, 28));
    EXPECT_TRUE(isRed(image.pixelColor(46, 46)));
    EXPECT_FALSE(isRed(image.pixelColor(30, 46)));
}

TEST_F(LiquidThumbnailTilesTest, TheTilesAsScreenshots)
{
    QWidget row;
    row.setStyleSheet("background: #1c1c1e;");
    auto* layout = new QHBoxLayout(&row);
    const RGBAColor border = DS::Colors::srgb(0.93, 0.36, 0.31);
    const std::vector<std::pair<LiquidBorderTilePreviewStyle, bool>> styles { { LiquidBorderTilePreviewStyle::outline, false },
        { LiquidBorderTilePreviewStyle::inset, false }, { LiquidBorderTilePreviewStyle::glass, true },
        { LiquidBorderTilePreviewStyle::matte, false } };
    for (const auto& [style, active] : styles)
        layout->addWidget(new LiquidBorderTile(active, style, border, {}, 14));
    auto* cursor = new LiquidCursorTile(true, {}, [](QPainter& painter, const QRectF& square) {
        painter.drawPixmap(square.topLeft(), DSSymbol::pixmap("plus", static_cast<int>(square.width()), Qt::white));
    }, 24);
    layout->addWidget(cursor);
    hover(*cursor);
    row.resize(5 * 92 + 40, 112);
    row.show();
    driver.run(400);
    test::saveScreenshot(row.grab().toImage(), "thumbnail-tiles");
}

}
}
