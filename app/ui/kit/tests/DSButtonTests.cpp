#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/DesignSystem/Components/DSFocusRingVisibility.h"
#include "app/ui/kit/DesignSystem/Components/DSPresentationEffect.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTone.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace kestrovane::dSButtonTests {
namespace {

using DS::Colors::System;

RGBAColor system(System role, double opacity)
{
    return DS::Colors::withOpacity(DS::Colors::resolveForDarkAppearance(role), opacity);
}

// A button in a frame with room around it for its shadow, drawn onto a transparent picture.
struct ButtonStage {
    QWidget frame;
    DSButton* button;
    static constexpr int margin = 30;

    explicit ButtonStage(DSButtonStyle style, const QString& text = "Button")
        : button(new DSButton(std::move(style), text, &frame))
    {
        button->setFont(DS::Typography::controlLabel());
        button->resize(button->sizeHint());
        button->move(margin, margin);
        frame.resize(button->width() + 2 * margin, button->height() + 2 * margin);
        frame.show();
    }

    QImage render() const
    {
        QImage image = test::transparentCanvas(frame.width(), frame.height());
        const_cast<QWidget&>(frame).render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    // A point of the button, in the picture.
    QColor at(const QImage& image, int x, int y) const { return image.pixelColor(margin + x, margin + y); }
};

using DSButtonTest = test::SteppedKitTest;

TEST_F(DSButtonTest, AnInactiveIconButtonShowsOnlyItsLabelUntilPressed)
{
    QPixmap glyph(14, 14);
    glyph.fill(Qt::white);
    ButtonStage stage(DSIconButtonStyle {}, {});
    stage.button->setIcon(QIcon(glyph));
    stage.button->setIconSize(QSize(14, 14));
    EXPECT_EQ(stage.button->sizeHint(), QSize(28, 28));

    const QImage rest = stage.render();
    EXPECT_EQ(stage.at(rest, 3, 14).alpha(), 0);
    EXPECT_EQ(stage.at(rest, 14, 0).alpha(), 0);
    EXPECT_EQ(stage.at(rest, 14, 14), QColor(Qt::white));

    QTest::mousePress(stage.button, Qt::LeftButton);
    driver.run(800);
    const DSButtonLook look = stage.button->currentLook();
    EXPECT_EQ(look, DSIconButtonStyle {}.look(true));
    EXPECT_DOUBLE_EQ(look.scale, 0.97);
    EXPECT_DOUBLE_EQ(look.fills.front().color.a, 0.24);
    EXPECT_DOUBLE_EQ(look.border.a, system(System::separator, 0.42).a);
    EXPECT_DOUBLE_EQ(stage.button->graphicsEffect() ? static_cast<DSPresentationEffect*>(stage.button->graphicsEffect())->presentation().scale : 0, 0.97);
    const QImage pressed = stage.render();
    // The tinted plate inside, the separator border at the edge (over the plate), nothing outside.
    EXPECT_GT(stage.at(pressed, 4, 14).alpha(), 0);
    EXPECT_GT(stage.at(pressed, 14, 1).alpha(), stage.at(pressed, 4, 14).alpha());
    EXPECT_EQ(pressed.pixelColor(ButtonStage::margin - 1, ButtonStage::margin + 14).alpha(), 0);
    // Drawn smaller: the outermost column at rest holds nothing of the scaled plate's edge.
    EXPECT_LT(stage.at(pressed, 0, 14).alpha(), stage.at(pressed, 1, 14).alpha());
}

TEST_F(DSButtonTest, AnActiveIconButtonTakesItsToneAndKeepsItWhilePressed)
{
    struct Case {
        std::string name;
        DS::Tone tone;
        RGBAColor fill;
        RGBAColor border;
    };
    for (const auto& test : std::vector<Case> { { "neutral", DS::Tone::neutral, system(System::label, 0.18), system(System::label, 0.36) },
             { "info", DS::Tone::info, DS::fill(DS::Tone::info), DS::stroke(DS::Tone::info) },
             { "danger", DS::Tone::danger, DS::fill(DS::Tone::danger), DS::stroke(DS::Tone::danger) } }) {
        SCOPED_TRACE(test.name);
        const DSIconButtonStyle style { .isActive = true, .tone = test.tone };
        for (const bool pressed : { false, true }) {
            const auto look = style.look(pressed);
            EXPECT_EQ(look.fills.front().color, test.fill);
            EXPECT_EQ(look.border, test.border);
            EXPECT_DOUBLE_EQ(look.scale, pressed ? 0.97 : 1);
        }
        // Drawn: the plate's colour inside the border.
        ButtonStage stage(style, {});
        const QColor inside = stage.at(stage.render(), 6, 14);
        const QColor expected = DS::Colors::toQColor(test.fill);
        EXPECT_NEAR(inside.alphaF(), expected.alphaF(), 0.01);
        EXPECT_NEAR(inside.redF(), expected.redF(), 0.02);
        EXPECT_NEAR(inside.blueF(), expected.blueF(), 0.02);
    }
}

TEST_F(DSButtonTest, TextAndProminentBordersHaveTheirOpacitiesAtRestAndPressed)
{
    struct Case {
        std::string name;
        DSButtonStyle style;
        double rest;
        double pressed;
    };
    for (const auto& test : std::vector<Case> { { "text", DSTextButtonStyle::regular(), 0.35, 0.45 },
             { "prominent", DSProminentButtonStyle {}, 0.45, 0.45 } }) {
        SCOPED_TRACE(test.name);
        for (const bool pressed : { false, true }) {
            const auto look = std::visit([&](const auto& style) { return style.look(pressed); }, test.style);
            EXPECT_DOUBLE_EQ(look.border.a, system(System::separator, pressed ? test.pressed : test.rest).a);
            EXPECT_EQ(look.borderWidth, 1);
            // Drawn: the top edge is the plate under the border.
            DSButtonLook plateOnly = look;
            plateOnly.border = DS::Colors::clear;
            QImage withBorder = test::transparentCanvas(80, 36);
            QImage without = test::transparentCanvas(80, 36);
            {
                QPainter painter(&withBorder);
                look.paintBody(painter, QRectF(0, 0, 80, 36));
                QPainter plain(&without);
                plateOnly.paintBody(plain, QRectF(0, 0, 80, 36));
            }
            const double plate = without.pixelColor(40, 0).alphaF();
            const double border = look.border.a;
            EXPECT_NEAR(withBorder.pixelColor(40, 0).alphaF(), 1 - (1 - plate) * (1 - border), 0.01);
            EXPECT_EQ(withBorder.pixelColor(40, 18), without.pixelColor(40, 18));
        }
    }
}

TEST_F(DSButtonTest, EveryStyleDrawsAtAFractionOfItsPixelsWhileDisabled)
{
    QPixmap glyph(14, 14);
    glyph.fill(Qt::white);
    for (const auto& style : std::vector<DSButtonStyle> { DSIconButtonStyle { .isActive = true }, DSTextButtonStyle::regular(), DSProminentButtonStyle {} }) {
        SCOPED_TRACE(style.index());
        ButtonStage stage(style, "Export");
        if (style.index() == 0) {
            stage.button->setIcon(QIcon(glyph));
            stage.button->setIconSize(QSize(14, 14));
        }
        const QImage enabled = stage.render();
        stage.button->setEnabled(false);
        const QImage disabled = stage.render();
        int compared = 0;
        for (int y = 0; y < enabled.height(); ++y) {
            for (int x = 0; x < enabled.width(); ++x) {
                const int alpha = enabled.pixelColor(x, y).alpha();
                if (alpha < 60)
                    continue;
                ++compared;
                ASSERT_NEAR(disabled.pixelColor(x, y).alpha(), alpha * 0.45, 3) << x << "," << y;
            }
        }
        EXPECT_GT(compared, 100);
    }
}

TEST_F(DSButtonTest, ProminentLabelsAreSemiboldInTheirColourUnlessTheyHaveTheirOwn)
{
    KestrovaneAppearance::applyToApplication();
    DSButton prominent(DSProminentButtonStyle {}, "Export");
    prominent.setFont(DS::Typography::controlLabel());
    EXPECT_EQ(prominent.labelFont().weight(), QFont::DemiBold);
    EXPECT_EQ(prominent.labelFont().pixelSize(), DS::Typography::controlLabel().pixelSize());
    EXPECT_EQ(prominent.labelColor(), DS::Colors::toQColor(DS::Colors::toolbarPrimaryButtonLabel()));
    prominent.setLabelWeight(QFont::Light);
    prominent.setLabelColor(QColor(10, 200, 30));
    EXPECT_EQ(prominent.labelFont().weight(), QFont::Light);
    EXPECT_EQ(prominent.labelColor(), QColor(10, 200, 30));
    // The other styles leave the label as it is, disabled or not.
    DSButton text(DSTextButtonStyle::regular(), "Cancel");
    text.setFont(DS::Typography::controlLabel());
    text.setEnabled(false);
    EXPECT_EQ(text.labelFont().weight(), DS::Typography::controlLabel().weight());
    EXPECT_EQ(text.labelColor(), text.palette().color(QPalette::Active, QPalette::ButtonText));
    // A content widget takes the label's colour and weight.
    auto* content = new QLabel("Allow");
    prominent.setLabelColor(std::nullopt);
    prominent.setLabelWeight(std::nullopt);
    prominent.setContent(content);
    EXPECT_EQ(content->font().weight(), QFont::DemiBold);
    EXPECT_EQ(content->palette().color(QPalette::WindowText), DS::Colors::toQColor(DS::Colors::toolbarPrimaryButtonLabel()));
    EXPECT_TRUE(content->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DSButtonTest, TheMinimumHeightRaisesTheBodyAndNeverLowersIt)
{
    QFont small = DS::Typography::controlLabel();
    QFont large = small;
    large.setPixelSize(40);
    for (const auto& style : std::vector<DSButtonStyle> { DSTextButtonStyle::regular(), DSProminentButtonStyle {} }) {
        SCOPED_TRACE(style.index());
        DSButton button(style, "Save");
        button.setFont(small);
        EXPECT_EQ(button.sizeHint().height(), 36);
        const int labelWidth = std::ceil(QFontMetricsF(button.labelFont()).horizontalAdvance("Save"));
        EXPECT_EQ(button.sizeHint().width(), labelWidth + 24);
        button.setFont(large);
        EXPECT_EQ(button.sizeHint().height(), std::ceil(QFontMetricsF(button.labelFont()).height()) + 18);
    }
    const DSTextButtonStyle compact = DSTextButtonStyle::compact();
    EXPECT_EQ(compact.bodySize({ 30, 14 }), QSizeF(50, 28));
    EXPECT_EQ(DSTextButtonStyle::pill().cornerRadius, 999);
    EXPECT_EQ(DSIconButtonStyle { .size = 32 }.bodySize({ 100, 100 }), QSizeF(32, 32));
}

TEST_F(DSButtonTest, NoStyleReactsToHoverAndTheRingFollowsFocusAndVisibility)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* button = new DSButton(DSTextButtonStyle::regular(), "Cancel");
    auto* other = new DSButton(DSProminentButtonStyle {}, "Allow");
    layout->addWidget(button);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTest::mouseClick(other, Qt::LeftButton);
    const QImage before = button->grab().toImage();
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->grab().toImage(), before);

    button->setFocus();
    EXPECT_FALSE(button->isFocusRingShown());
    QTest::keyClick(button, Qt::Key_Return);
    EXPECT_TRUE(button->isFocusRingShown());
    EXPECT_NE(button->grab().toImage(), before);
    // Clicks somewhere else hide it; focus stays.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_TRUE(button->hasFocus());
    EXPECT_FALSE(button->isFocusRingShown());
    // Space presses it, as a button is pressed from the keyboard.
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DSButtonTest, ScreenshotsOfEachStyleInItsStates)
{
    KestrovaneAppearance::applyToApplication();
    struct Case {
        std::string name;
        DSButtonStyle style;
    };
    for (const auto& test : std::vector<Case> { { "iconButton", DSIconButtonStyle {} }, { "iconButtonActive", DSIconButtonStyle { .isActive = true } },
             { "textButton", DSTextButtonStyle::regular() }, { "textButtonCompact", DSTextButtonStyle::compact() },
             { "prominentButton", DSProminentButtonStyle {} } }) {
        SCOPED_TRACE(test.name);
        QWidget window;
        KestrovaneAppearance::hostingView(&window);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(24);
        std::vector<DSButton*> buttons;
        for (const char* state : { "rest", "hovered", "pressed", "focused", "disabled" }) {
            auto* button = new DSButton(test.style, state);
            button->setFont(DS::Typography::controlLabel());
            if (test.style.index() == 0) {
                button->setIcon(QIcon(DS::Icon::symbol("arrow.clockwise", DS::Icon::control(), DS::Colors::resolved(System::label))));
                button->setIconSize(QSize(14, 14));
            }
            layout->addWidget(button);
            buttons.push_back(button);
        }
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), buttons[1]->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(buttons[1], &enter);
        QTest::mousePress(buttons[2], Qt::LeftButton);
        buttons[3]->setFocus();
        QTest::keyClick(buttons[3], Qt::Key_Return);
        buttons[4]->setEnabled(false);
        driver.run(800);
        test::saveScreenshot(window.grab().toImage(), test.name);
    }
}

}
}
