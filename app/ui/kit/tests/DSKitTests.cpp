#include "app/ui/kit/DSColors.h"
#include "app/ui/kit/DSInsetCard.h"
#include "app/ui/kit/DSProminentButtonStyle.h"
#include "app/ui/kit/DSTextButtonStyle.h"
#include "app/ui/kit/DSTypography.h"
#include "app/ui/kit/KestrovaneAppearance.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace kestrovane::dSKitTests {
namespace {

struct DSKitTest : ::testing::Test {
    int argc = 1;
    char name[16] = "kv_ui_kit_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
};

TEST_F(DSKitTest, MixIsLinearInEveryComponentIncludingAlpha)
{
    const QColor a = QColor::fromRgbF(0.2f, 0.4f, 0.6f, 1.0f);
    const QColor b = QColor::fromRgbF(1.0f, 0.0f, 0.2f, 0.0f);
    EXPECT_EQ(DS::Colors::mix(a, b, 0).rgba(), a.rgba());
    EXPECT_EQ(DS::Colors::mix(a, b, 1).rgba(), b.rgba());
    const auto half = DS::Colors::mix(a, b, 0.5);
    EXPECT_NEAR(half.redF(), 0.6, 1e-3);
    EXPECT_NEAR(half.greenF(), 0.2, 1e-3);
    EXPECT_NEAR(half.blueF(), 0.4, 1e-3);
    EXPECT_NEAR(half.alphaF(), 0.5, 1e-3);
    // The surfaces are drawn opaque, whatever the translucent plate of floating windows.
    EXPECT_EQ(DS::Colors::resolveForDarkAppearance(DS::Colors::System::windowBackground).alpha(), 255);
    EXPECT_EQ(DS::Colors::accent(), QColor::fromRgbF(0.78f, 0.47f, 0.22f, 1.0f));
}

TEST_F(DSKitTest, BundledSymbolsAreDrawnInTheirColour)
{
    for (const auto* symbol : { "lock.shield", "exclamationmark.triangle.fill", "camera.viewfinder", "square.and.pencil",
             "square.and.arrow.up", "clock" }) {
        SCOPED_TRACE(symbol);
        const auto pixmap = DS::Icon::symbol(symbol, DS::Icon::hero(), QColor(255, 159, 10));
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), QSize(22, 22));
        const auto image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 255) {
                    ++covered;
                    EXPECT_EQ(pixel.rgb(), QColor(255, 159, 10).rgb());
                }
            }
        }
        EXPECT_GT(covered, 10);
    }
    EXPECT_TRUE(DS::Icon::symbol("no.such.symbol", DS::Icon::control(), Qt::white).isNull());
    EXPECT_TRUE(DS::Icon::symbol("../images/clock", DS::Icon::control(), Qt::white).isNull());
}

TEST_F(DSKitTest, ButtonStylesKeepTheirMinimumHeightAndPadding)
{
    QPushButton text("Don\u2019t Allow");
    DSTextButtonStyle textStyle({ .cornerRadius = 12, .padding = { 12, 9, 12, 9 }, .minHeight = 36 });
    text.setStyle(&textStyle);
    text.setFont(DS::Typography::controlLabel());
    EXPECT_GE(text.sizeHint().height(), 36);
    EXPECT_GE(text.sizeHint().width(), QFontMetrics(text.font()).horizontalAdvance(text.text()) + 24);

    QPushButton prominent("Allow");
    DSProminentButtonStyle prominentStyle(44, 8);
    prominent.setStyle(&prominentStyle);
    EXPECT_GE(prominent.sizeHint().height(), 44);
    EXPECT_EQ(prominentStyle.settings().cornerRadius, 8);

    // The plates differ: the prominent one is the accent (read beside the label).
    for (auto* button : { &text, &prominent })
        button->resize(120, 40);
    const auto centre = [](QPushButton& button) { return button.grab().toImage().pixelColor(6, 20); };
    EXPECT_EQ(centre(prominent).rgb(), DS::Colors::accent().rgb());
    EXPECT_NE(centre(text).rgb(), DS::Colors::accent().rgb());
    prominent.setEnabled(false);
    EXPECT_NE(centre(prominent).rgb(), DS::Colors::accent().rgb());
}

TEST_F(DSKitTest, AHostingViewIsDarkUnderTheColoursItSetItself)
{
    QWidget root;
    QPalette own = root.palette();
    own.setColor(QPalette::Window, QColor(1, 2, 3));
    root.setPalette(own);
    KestrovaneAppearance::hostingView(&root);
    EXPECT_EQ(root.palette().color(QPalette::Window), QColor(1, 2, 3));
    EXPECT_EQ(root.palette().color(QPalette::WindowText), KestrovaneAppearance::forcedDark().color(QPalette::WindowText));
    EXPECT_TRUE(root.autoFillBackground());
}

TEST_F(DSKitTest, AnInsetCardHoldsItsContentInsideThePadding)
{
    auto* content = new QLabel("inside");
    DSInsetCard card(8, QColor(200, 0, 0), QColor(0, 200, 0), QMargins(10, 10, 10, 10), content);
    KestrovaneAppearance::hostingView(&card);
    card.resize(200, 80);
    card.show();
    QApplication::processEvents();
    EXPECT_EQ(content->geometry(), QRect(10, 10, 180, 60));
    const auto image = card.grab().toImage();
    EXPECT_EQ(image.pixelColor(100, 5).rgb(), QColor(200, 0, 0).rgb());
    // Corners outside the rounded plate show the window behind.
    EXPECT_NE(image.pixelColor(0, 0).rgb(), QColor(200, 0, 0).rgb());
}

}
}
