#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPanel.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPressableStyle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSurfaceView.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSMotion.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QHBoxLayout>
#include <QTest>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::liquidSurfaceTests {
namespace {

// Paints a surface in the middle of a transparent picture with room for its shadows.
template<typename Surface>
QImage painted(const Surface& surface, QSize size, int margin = 24)
{
    QImage image = test::transparentCanvas(size.width() + 2 * margin, size.height() + 2 * margin);
    QPainter painter(&image);
    surface.paint(painter, QRectF(QPointF(margin, margin), size));
    return image;
}

using LiquidSurfaceTest = test::SteppedKitTest;

TEST_F(LiquidSurfaceTest, ACardThatIsHoveredAndActiveLooksActive)
{
    const QSize size(120, 44);
    const QImage both = painted(LiquidCardBackground { 12, true, true }, size);
    EXPECT_EQ(both, painted(LiquidCardBackground { 12, false, true }, size));
    EXPECT_NE(both, painted(LiquidCardBackground { 12, true, false }, size));
    EXPECT_NE(painted(LiquidCardBackground { 12, true, false }, size), painted(LiquidCardBackground { 12, false, false }, size));
    // The active glow is the only light outside the card.
    EXPECT_GT(both.pixelColor(24 + 60, 24 - 3).alpha(), 0);
    EXPECT_EQ((LiquidCardBackground { 12, true, true }.shadows()[1].color), DS::Glass::Surface::activeGlow);
    EXPECT_EQ(LiquidCardBackground {}.shadows()[1].color, DS::Colors::clear);
}

TEST_F(LiquidSurfaceTest, ACardsBorderLiesWithinAPointOfItsEdges)
{
    // Without the shadows, the card's own pixels: its border is the brightest ring, at the edge.
    QImage image = test::transparentCanvas(120, 44);
    {
        QPainter painter(&image);
        LiquidCardBackground { 12, false, true }.paint(painter, QRectF(0, 0, 120, 44));
    }
    const auto lightness = [&](int x, int y) { return image.pixelColor(x, y).alpha(); };
    EXPECT_GT(lightness(60, 0), 150);
    EXPECT_GT(lightness(0, 22), 150);
    EXPECT_GT(lightness(119, 22), 150);
    EXPECT_GT(lightness(60, 43), 150);
    EXPECT_LT(lightness(60, 2), 60);
    EXPECT_LT(lightness(60, 22), 60);
}

TEST_F(LiquidSurfaceTest, SelectedAndAccentControlsDrawAlikeAndAnOverrideFillWins)
{
    using State = LiquidFloatingControlState;
    const QSize size(40, 30);
    EXPECT_EQ(painted(LiquidFloatingControlBackground { 10, State::selected, {} }, size),
        painted(LiquidFloatingControlBackground { 10, State::accent, {} }, size));
    EXPECT_EQ((LiquidFloatingControlBackground { 10, State::resting, {} }.fill()), DS::Glass::Floating::controlRestFill);
    EXPECT_EQ((LiquidFloatingControlBackground { 10, State::hovered, {} }.fill()), DS::Glass::Floating::controlFillHover);
    EXPECT_EQ((LiquidFloatingControlBackground { 10, State::destructiveHovered, {} }.fill()), DS::Glass::Floating::destructiveFillHover());
    const RGBAColor blue = DS::Colors::srgb(0.1, 0.3, 0.9);
    for (const auto state : { State::resting, State::hovered, State::selected, State::accent, State::destructive, State::destructiveHovered }) {
        SCOPED_TRACE(static_cast<int>(state));
        const LiquidFloatingControlBackground control { 10, state, blue };
        EXPECT_EQ(control.fill(), blue);
        EXPECT_EQ(painted(control, size).pixelColor(24 + 20, 24 + 15).rgba(), DS::Colors::toQColor(blue).rgba());
    }
}

TEST_F(LiquidSurfaceTest, AFloatingBarCastsOneSoftShadowOrARicherPair)
{
    using Prominence = LiquidFloatingSurfaceProminence;
    using Shadow = LiquidFloatingSurfaceShadow;
    const QSize size(200, 44);
    const QImage standard = painted(LiquidFloatingBarBackground { 16, Prominence::standard, Shadow::standard }, size);
    const QImage rich = painted(LiquidFloatingBarBackground { 16, Prominence::standard, Shadow::rich }, size);
    // Just under the bar both are dark; further down only the rich set reaches.
    const int bottom = 24 + 44;
    EXPECT_GT(standard.pixelColor(124, bottom + 1).alpha(), 0);
    EXPECT_GT(rich.pixelColor(124, bottom + 1).alpha(), standard.pixelColor(124, bottom + 1).alpha());
    EXPECT_EQ(standard.pixelColor(124, bottom + 8).alpha(), 0);
    EXPECT_GT(rich.pixelColor(124, bottom + 8).alpha(), 0);
    EXPECT_EQ(rich.pixelColor(124, bottom + 8).red(), 0);
    // A stronger prominence covers more.
    const QImage strong = painted(LiquidFloatingBarBackground { 16, Prominence::strong, Shadow::standard }, size);
    EXPECT_GT(strong.pixelColor(124, 24 + 22).alpha(), standard.pixelColor(124, 24 + 22).alpha());
    EXPECT_EQ(LiquidFloatingBarBackground { .shadow = Shadow::standard }.shadows()[1].color.a, 0);
}

TEST_F(LiquidSurfaceTest, ShadowsAreCastOnceByTheFlattenedLayersAndReused)
{
    auto& layers = DSCompositedLayers::shared();
    const QSize size(173, 41);
    const auto before = layers.renderCount();
    const QImage first = painted(LiquidFloatingBarBackground { 15 }, size);
    const QImage again = painted(LiquidFloatingBarBackground { 15 }, size);
    EXPECT_EQ(first, again);
    EXPECT_EQ(layers.renderCount(), before + 1);
    // A faint plate casts a faint shadow: the shadow follows the picture's coverage.
    QImage faint = test::transparentCanvas(80, 80);
    QImage solid = test::transparentCanvas(80, 80);
    const std::array shadows { DSShadow { DS::Colors::black(1), 4, { 0, 0 } } };
    {
        QPainter painter(&faint);
        layers.paint(painter, QRectF(20, 20, 40, 40), std::nullopt, [](QPainter& p, const QRectF& r) { p.fillRect(r, QColor(255, 255, 255, 26)); }, shadows,
            DSCompositedLayers::Part::shadows);
        QPainter other(&solid);
        layers.paint(other, QRectF(20, 20, 40, 40), std::nullopt, [](QPainter& p, const QRectF& r) { p.fillRect(r, Qt::white); }, shadows,
            DSCompositedLayers::Part::shadows);
    }
    EXPECT_NEAR(faint.pixelColor(40, 40).alphaF(), 0.1, 0.02);
    EXPECT_GT(solid.pixelColor(40, 40).alphaF(), 0.95);
    EXPECT_GT(solid.pixelColor(18, 40).alpha(), 0);
}

TEST_F(LiquidSurfaceTest, ATracksHoverFadesOnlyItsFillAlsoUnderReducedMotion)
{
    const QImage rest = painted(LiquidTrackBackground { 8, false }, { 100, 30 }, 0);
    const QImage hovered = painted(LiquidTrackBackground { 8, true }, { 100, 30 }, 0);
    EXPECT_GT(hovered.pixelColor(50, 15).alpha(), rest.pixelColor(50, 15).alpha());
    // Only the fill differs: the top hairline's extra light is the same in both.
    const auto hairline = [](const QImage& image) { return image.pixelColor(50, 0).alpha() - image.pixelColor(50, 15).alpha(); };
    EXPECT_NEAR(hairline(rest), hairline(hovered), 2);

    LiquidSurfaceView view(LiquidTrackBackground { 8, false });
    view.resize(100, 30);
    view.show();
    EXPECT_TRUE(view.takesClicks());
    view.setSurface(LiquidTrackBackground { 8, true });
    driver.run(60);
    EXPECT_GT(view.trackHoverAmount(), 0);
    EXPECT_LT(view.trackHoverAmount(), 1);
    driver.run(300);
    EXPECT_EQ(view.trackHoverAmount(), 1);
}

TEST_F(LiquidSurfaceTest, FloatingBarsTakeNoClickAndAreHiddenFromAssistiveTechnology)
{
    class Beneath final : public QWidget {
    public:
        int presses = 0;

    protected:
        void mousePressEvent(QMouseEvent*) override { ++presses; }
    };
    Beneath window;
    window.resize(300, 200);
    auto* bar = new LiquidSurfaceView(LiquidFloatingBarBackground {}, nullptr, &window);
    bar->setGeometry(20, 20, 200, 60);
    auto* control = new LiquidSurfaceView(LiquidFloatingControlBackground {}, nullptr, &window);
    control->setGeometry(20, 100, 40, 30);
    auto* content = new QPushButton("Inside");
    auto* withContent = new LiquidSurfaceView(LiquidFloatingBarBackground {}, content, &window);
    withContent->setGeometry(20, 140, 200, 56);
    window.show();
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(40, 115));
    EXPECT_EQ(window.presses, 2);
    EXPECT_FALSE(bar->takesClicks());
    auto* accessible = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(accessible);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
    // A bar holding controls shows them; its background is no element of its own.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(withContent)->state().invisible);
    EXPECT_GE(content->geometry().top(), 0);
    EXPECT_TRUE(withContent->surfaceRect().contains(content->geometry()));
}

TEST_F(LiquidSurfaceTest, APanelHoldsItsContentInsideItsPaddingAndShadow)
{
    auto* content = new QLabel("inside");
    LiquidPanel panel(18, 16, content);
    panel.resize(240, 120);
    panel.show();
    QApplication::processEvents();
    const QRectF frame = panel.panelRect();
    EXPECT_GT(frame.top(), 0);
    EXPECT_GT(panel.height() - frame.bottom(), frame.top());
    EXPECT_GE(content->geometry().left(), frame.left() + 16);
    EXPECT_LE(content->geometry().right(), frame.right() - 16);
    QImage image = test::transparentCanvas(240, 120);
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The panel is nearly opaque and dark; its shadow lies under it.
    const QColor middle = image.pixelColor(120, 60);
    EXPECT_GT(middle.alpha(), 200);
    EXPECT_LT(middle.red(), 60);
    EXPECT_GT(image.pixelColor(120, std::ceil(frame.bottom()) + 1).alpha(), 0);
    EXPECT_EQ(LiquidPanel(-3, std::numeric_limits<double>::infinity() * 0, nullptr).cornerRadius(), 0);
}

TEST_F(LiquidSurfaceTest, APressableButtonShrinksWhilePressedUnlessMotionIsReducedAndFadesWhenDisabled)
{
    for (const bool reduce : { false, true }) {
        SCOPED_TRACE(reduce ? "reduced motion" : "full motion");
        auto motion = test::fixedMotion(reduce);
        QPushButton button("Go");
        button.resize(80, 30);
        auto* pressable = new LiquidPressable(button, LiquidPressableStyle { 0.9 }, *motion);
        button.show();
        QTest::mousePress(&button, Qt::LeftButton);
        driver.run(400);
        EXPECT_DOUBLE_EQ(pressable->presentation().scale, reduce ? 1 : 0.9);
        QTest::mouseRelease(&button, Qt::LeftButton);
        driver.run(1200);
        EXPECT_NEAR(pressable->presentation().scale, 1, 1e-9);
        button.setEnabled(false);
        EXPECT_DOUBLE_EQ(pressable->presentation().opacity, 0.45);
        EXPECT_DOUBLE_EQ(static_cast<DSPresentationEffect*>(button.graphicsEffect())->presentation().opacity, 0.45);
    }
    const LiquidPressableStyle style { 0.95 };
    EXPECT_EQ(style.animation(true, false), DS::Glass::Motion::press);
    EXPECT_EQ(style.animation(false, false), DS::Glass::Motion::release);
    EXPECT_EQ(style.animation(true, true), std::nullopt);
    for (const double bad : { 0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(LiquidPressableStyle { bad }.presentation(true, true, false).scale, 1);
    }
}

TEST_F(LiquidSurfaceTest, ScreenshotsOfEachSurface)
{
    KestrovaneAppearance::applyToApplication();
    using Prominence = LiquidFloatingSurfaceProminence;
    using Shadow = LiquidFloatingSurfaceShadow;
    using State = LiquidFloatingControlState;
    struct Case {
        std::string name;
        std::vector<LiquidSurface> states;
        QSize size;
    };
    const std::vector<Case> cases {
        { "card", { LiquidCardBackground { 12, false, false }, LiquidCardBackground { 12, true, false }, LiquidCardBackground { 12, false, true } }, { 140, 48 } },
        { "floatingBar",
            { LiquidFloatingBarBackground { 16, Prominence::standard, Shadow::standard }, LiquidFloatingBarBackground { 16, Prominence::capture, Shadow::rich },
                LiquidFloatingBarBackground { 16, Prominence::strong, Shadow::rich } },
            { 180, 60 } },
        { "track", { LiquidTrackBackground { 8, false }, LiquidTrackBackground { 8, true } }, { 240, 40 } },
        { "floatingControl",
            { LiquidFloatingControlBackground { 10, State::resting, {} }, LiquidFloatingControlBackground { 10, State::hovered, {} },
                LiquidFloatingControlBackground { 10, State::selected, {} }, LiquidFloatingControlBackground { 10, State::destructive, {} },
                LiquidFloatingControlBackground { 10, State::destructiveHovered, {} } },
            { 44, 32 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QWidget window;
        KestrovaneAppearance::hostingView(&window);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        for (const auto& state : test.states) {
            auto* view = new LiquidSurfaceView(state);
            view->setFixedSize(test.size);
            layout->addWidget(view);
        }
        window.show();
        test::saveScreenshot(window.grab().toImage(), "surface_" + test.name);
    }
    QWidget window;
    KestrovaneAppearance::hostingView(&window);
    auto* layout = new QHBoxLayout(&window);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(new LiquidPanel(18, 16, new QLabel("Inside a panel")));
    std::vector<QPushButton*> buttons;
    for (const char* state : { "rest", "pressed", "disabled" }) {
        auto* button = new QPushButton(state);
        new LiquidPressable(*button, LiquidPressableStyle { 0.9 });
        layout->addWidget(button);
        buttons.push_back(button);
    }
    window.show();
    QTest::mousePress(buttons[1], Qt::LeftButton);
    buttons[2]->setEnabled(false);
    driver.run(400);
    test::saveScreenshot(window.grab().toImage(), "surface_panelAndPressable");
}

}
}
