#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/DesignSystem/DSOnboarding.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "platform/log/Log.h"

#include <QApplication>
#include <QPalette>
#include "app/ui/kit/tests/KitTestApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrovane::dSTokensTests {
namespace {

using namespace DS::Colors;

void expectColor(const RGBAColor& actual, const RGBAColor& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-12);
    EXPECT_NEAR(actual.g, expected.g, 1e-12);
    EXPECT_NEAR(actual.b, expected.b, 1e-12);
    EXPECT_NEAR(actual.a, expected.a, 1e-12);
}

TEST(DSTokens, MixingIsLinearInEveryComponentAndNeverClamped)
{
    const RGBAColor faint = srgb(0.2, 0.4, 0.6, 0.2);
    struct Case {
        std::string name;
        RGBAColor a, b;
        double t;
        RGBAColor expected;
    };
    const std::vector<Case> cases = {
        { "t 0 is the first colour, alpha included", faint, white(), 0, faint },
        { "t 1 is the second", faint, white(), 1, white() },
        { "black and white meet at grey", black(), white(), 0.5, srgb(0.5, 0.5, 0.5, 1) },
        { "alpha mixes like the colour, not premultiplied", srgb(0, 0, 0, 0.2), srgb(0, 0, 0, 1), 0.5, srgb(0, 0, 0, 0.6) },
        { "beyond 1 extrapolates", grey(0.2), grey(0.6), 1.5, srgb(0.8, 0.8, 0.8, 1) },
        { "below 0 extrapolates the other way", grey(0.2), grey(0.6), -1, srgb(-0.2, -0.2, -0.2, 1) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expectColor(mix(test.a, test.b, test.t), test.expected);
    }
    // System colours are resolved before they are mixed.
    expectColor(mix(System::label, clear, 0), resolveForDarkAppearance(System::label));
    expectColor(neutralWash(), mix(resolveForDarkAppearance(System::controlBackground), accent(), 0.01));
}

TEST(DSTokens, ColoursOutsideTheRangeAreClampedOnlyForDrawing)
{
    const RGBAColor wild { 1.5, -0.25, std::nan(""), 2 };
    EXPECT_EQ(wild.r, 1.5);
    EXPECT_EQ(toQColor(wild), QColor::fromRgbF(1, 0, 0, 1));
    EXPECT_EQ(toQColor(mix(grey(0.2), grey(0.6), 2)).redF(), 1.0f);
}

TEST(DSTokens, TokensHaveTheirTablesValues)
{
    struct Case {
        std::string name;
        RGBAColor token;
        RGBAColor expected;
    };
    const std::vector<Case> cases = {
        { "overlay scrim", DS::Overlay::scrim, black(0.52) },
        { "panel shadow", DS::Shadow::panelColor, black(0.1) },
        { "card fill", DS::Glass::cardFill, white(0.05) },
        // A token taken at an opacity multiplies its own: white 0.85 at 0.55 draws at 0.4675.
        { "slider tick on", DS::Glass::sliderTickOn, white(0.85 * 0.55) },
        { "bubble fill", DS::Glass::bubbleFill, srgb(0.08, 0.08, 0.09, 0.92) },
        { "floating standard tint", DS::Glass::Floating::standardTint, srgb(19 / 255.0, 19 / 255.0, 19 / 255.0, 0.62) },
        { "destructive fill", DS::Glass::Floating::destructiveFill(), withOpacity(resolveForDarkAppearance(System::red), 0.78) },
        { "window hover tint", DS::Glass::Capture::windowHoverSelectionTint, srgb(0.58, 0.7, 0.86, 0.18) },
        { "panel floor shadow", DS::Glass::Panel::dropShadowFloor, black(0.55) },
        { "onboarding cream", DS::Onboarding::Colors::cream, srgb(0.965, 0.941, 0.922) },
        { "control thumb bottom", DS::Glass::controlThumbBottom, srgb(0.91, 0.91, 0.91) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        expectColor(test.token, test.expected);
    }
    EXPECT_EQ(DS::Glass::Motion::hoverIn, DSAnimation::easeOut(0.14));
    EXPECT_EQ(DS::Motion::press, DSAnimation::spring(0.22, 0.85));
    EXPECT_EQ(DS::Onboarding::Motion::stepActionReveal.delay, 0.15);
    EXPECT_TRUE(DS::Onboarding::Motion::auroraDrift.repeatsForever);
}

TEST(DSTokens, TheCatalogueAnswersItsNamesAndFallsBackForOthers)
{
    std::vector<std::string> logged;
    ScopedLogCapture capture([&](const LogRecord& record) { logged.push_back(record.renderedText()); });
    expectColor(accent(), catalogue("AccentColor"));
    expectColor(accent(), accentFallback);
    for (const auto* name : { "BrandGlow", "BrandShadow", "CropBackground", "ToolbarPrimaryButtonFill", "ToolbarPrimaryButtonLabel" }) {
        SCOPED_TRACE(name);
        EXPECT_GT(catalogue(name).a, 0);
    }
    EXPECT_TRUE(logged.empty());
    expectColor(catalogue("NoSuchColour"), clear);
    expectColor(catalogue("NoSuchColour"), clear);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("NoSuchColour"), std::string::npos);
}

using DSTypographyTest = test::KitTest;

TEST_F(DSTypographyTest, FontsHaveTheirSizesAndAliasesEqualTheirOriginals)
{
    using namespace DS::Typography;
    EXPECT_EQ(captureOverlayTitle(), title());
    EXPECT_EQ(captureOverlayAction(), label());
    EXPECT_EQ(captionLabel(), badge());
    struct Case {
        std::string name;
        QFont font;
        int pixels;
        QFont::Weight weight;
    };
    for (const auto& test : std::vector<Case> { { "section title", sectionTitle(), 13, QFont::DemiBold }, { "body", body(), 13, QFont::Normal },
             { "control value", controlValue(), 12, QFont::Medium }, { "mega number", welcomeMegaNumber(), 132, QFont::DemiBold },
             { "control icon", DS::Icon::control(), 14, QFont::DemiBold }, { "hero icon", DS::Icon::hero(), 18, QFont::Normal },
             { "chevron", DS::Icon::chevron(), 10, QFont::DemiBold } }) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.font.pixelSize(), test.pixels);
        EXPECT_EQ(test.font.weight(), test.weight);
    }
}

TEST_F(DSTypographyTest, TheDarkValuesHoldUnderALightDesktop)
{
    QPalette light;
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Window, Qt::white);
    QApplication::setPalette(light);
    // The label is light text whatever the application's own palette says.
    const auto label = resolveForDarkAppearance(System::label);
    EXPECT_GT(label.r, 0.8);
    EXPECT_GT(label.g, 0.8);
    EXPECT_EQ(resolved(System::label), toQColor(label));
}

}
}
