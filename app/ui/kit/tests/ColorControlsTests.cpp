#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientValueSlider.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/SBArea.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <limits>
#include <string>
#include <vector>

namespace kestrovane::colorControlsTests {
namespace {

using ColorControlsTest = test::ValueControlTest;

// The square of a picker in a window, with its values and the count of its change actions.
struct SquareOwner {
    double hue = 0.5;
    double saturation = 0.5;
    double brightness = 0.5;
    int changes = 0;
    test::KeyRecorder window;
    QPointer<SBArea> area;

    SquareOwner()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        area = new SBArea([this] { return hue; }, { [this] { return saturation; }, [this](double value) { saturation = value; } },
            { [this] { return brightness; }, [this](double value) { brightness = value; } }, [this] { ++changes; });
        area->setFixedSize(200, 150);
        layout->addWidget(area);
        test::showActive(window);
    }
};

struct SliderOwner {
    double value = 0.5;
    test::KeyRecorder window;
    QPointer<GradientValueSlider> slider;

    explicit SliderOwner(int width = 200)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        slider = new GradientValueSlider({ [this] { return value; }, [this](double written) { value = written; } }, GradientValueSlider::hueColors());
        slider->setFixedSize(width, 16);
        layout->addWidget(slider);
        test::showActive(window);
    }
};

// A press and a drag to the points given, through the widget's own events.
void drag(QWidget& widget, std::vector<QPointF> points)
{
    for (std::size_t index = 0; index < points.size(); ++index) {
        const auto type = index == 0 ? QEvent::MouseButtonPress : QEvent::MouseMove;
        QMouseEvent event(type, points[index], widget.mapToGlobal(points[index]), index == 0 ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, points.back(), widget.mapToGlobal(points.back()), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

TEST(SBAreaRules, APointGivesSaturationAcrossAndBrightnessUpClampedAtTheEdges)
{
    struct Case {
        const char* name;
        QPointF point;
        SBAreaRules::Position expected;
    };
    const QSizeF size(200, 150);
    const std::vector<Case> cases {
        { "top right corner", { 200, 0 }, { 1, 1 } },
        { "bottom left corner", { 0, 150 }, { 0, 0 } },
        { "top left corner", { 0, 0 }, { 0, 1 } },
        { "centre", { 100, 75 }, { 0.5, 0.5 } },
        { "beyond the right and above", { 260, -40 }, { 1, 1 } },
        { "beyond the left and below", { -30, 400 }, { 0, 0 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(SBAreaRules::atPoint(testCase.point, size), testCase.expected);
    }
    EXPECT_EQ(SBAreaRules::atPoint({ 0, 0 }, { 0, 0 }), (SBAreaRules::Position { 0, 0 })) << "a square of no size gives NaN, read as 0";
    EXPECT_EQ(SBAreaRules::knobCentre(1, 1, size), QPointF(200, 0));
    EXPECT_EQ(SBAreaRules::knobCentre(0, 0, size), QPointF(0, 150));
    EXPECT_EQ(SBAreaRules::knobCentre(test::notANumber, 2, size), QPointF(0, 0));
}

TEST(GradientValueSliderRules, TheKnobTravelsTheWidthLessItselfAndOnePointEachSide)
{
    EXPECT_EQ(GradientValueSliderRules::travel(200), 184);
    EXPECT_EQ(GradientValueSliderRules::travel(16), 1) << "narrower than 17 points";
    EXPECT_EQ(GradientValueSliderRules::travel(0), 1);
    struct Case {
        qreal x;
        qreal width;
        double expected;
    };
    for (const auto& testCase : std::vector<Case> { { 8, 200, 0 }, { 192, 200, 1 }, { 100, 200, 0.5 }, { -50, 200, 0 }, { 500, 200, 1 }, { 8.5, 10, 0.5 },
             { 9, 10, 1 } }) {
        SCOPED_TRACE(testCase.x);
        EXPECT_DOUBLE_EQ(GradientValueSliderRules::valueAt(testCase.x, testCase.width), testCase.expected);
    }
    EXPECT_EQ(GradientValueSliderRules::knobLeading(0, 200), 1);
    EXPECT_EQ(GradientValueSliderRules::knobLeading(1, 200), 185);
    EXPECT_EQ(GradientValueSliderRules::knobLeading(7, 200), 185);
    EXPECT_EQ(GradientValueSliderRules::knobLeading(test::notANumber, 200), 1);
}

TEST(GradientValueSliderRules, TheHueTrackHasElevenStopsAndStartsAndEndsWithTheSameRed)
{
    const auto& colors = GradientValueSlider::hueColors();
    ASSERT_EQ(colors.size(), 11u);
    EXPECT_EQ(colors.front(), (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ(colors.back(), (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ(colors[5].hexString(), "#00FFFF");
    EXPECT_EQ(&colors, &GradientValueSlider::hueColors()) << "made once";
}

TEST_F(ColorControlsTest, TheSquareFollowsAPressAndADragBeyondItsEdgesAndRunsItsActionEachTime)
{
    SquareOwner owner;
    drag(*owner.area, { { 200, 0 } });
    EXPECT_DOUBLE_EQ(owner.saturation, 1);
    EXPECT_DOUBLE_EQ(owner.brightness, 1);
    EXPECT_EQ(owner.changes, 1);
    drag(*owner.area, { { 50, 75 }, { 100, 30 }, { -40, 300 } });
    EXPECT_DOUBLE_EQ(owner.saturation, 0);
    EXPECT_DOUBLE_EQ(owner.brightness, 0);
    EXPECT_EQ(owner.changes, 4);
}

TEST_F(ColorControlsTest, TheSquaresArrowsStepByTwoHundredthsClampedAndRunTheActionEvenWithoutAChange)
{
    SquareOwner owner;
    owner.saturation = 0.01;
    owner.brightness = 1;
    test::sendKey(*owner.area, Qt::Key_Left);
    EXPECT_EQ(owner.saturation, 0) << "not -0.01";
    EXPECT_EQ(owner.changes, 1);
    test::sendKey(*owner.area, Qt::Key_Up);
    EXPECT_EQ(owner.brightness, 1);
    EXPECT_EQ(owner.changes, 2) << "up at the top still runs the action";
    test::sendKey(*owner.area, Qt::Key_Right);
    test::sendKey(*owner.area, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(owner.saturation, 0.02);
    EXPECT_DOUBLE_EQ(owner.brightness, 0.98);
    EXPECT_TRUE(owner.window.keys.empty()) << "arrows are taken";
    test::sendKey(*owner.area, Qt::Key_A);
    EXPECT_EQ(owner.window.keys, std::vector<int> { Qt::Key_A });
    owner.area->adjust(0, 0);
    EXPECT_EQ(owner.changes, 5);
}

TEST_F(ColorControlsTest, TheSliderFollowsThePointerOnItsCapsuleAndStepsWithTheArrows)
{
    SliderOwner owner;
    drag(*owner.slider, { { 100, 8 } });
    EXPECT_DOUBLE_EQ(owner.value, 0.5);
    drag(*owner.slider, { { 150, 8 }, { 400, 8 } });
    EXPECT_DOUBLE_EQ(owner.value, 1);
    test::sendKey(*owner.slider, Qt::Key_Up);
    EXPECT_EQ(owner.value, 1);
    test::sendKey(*owner.slider, Qt::Key_Left);
    test::sendKey(*owner.slider, Qt::Key_Down);
    EXPECT_DOUBLE_EQ(owner.value, 0.96);
    test::sendKey(*owner.slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(owner.value, 0.98);
    EXPECT_TRUE(owner.window.keys.empty());
    owner.value = test::notANumber;
    owner.slider->adjust(0);
    EXPECT_EQ(owner.value, 0) << "a NaN is written as 0";
}

TEST_F(ColorControlsTest, AssistiveTechnologyReadsPercentsAndStepsSaturationHueAndTheNamedBrightnessActions)
{
    SquareOwner square;
    square.saturation = 0.405;
    square.brightness = 0.995;
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(square.area);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->text(QAccessible::Name), "Saturation and Brightness");
    EXPECT_EQ(area->text(QAccessible::Value), "Saturation 41%, Brightness 100%");
    auto* actions = area->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains("Increase Brightness"));
    EXPECT_TRUE(actions->actionNames().contains("Decrease Brightness"));
    actions->doAction("Decrease Brightness");
    EXPECT_DOUBLE_EQ(square.brightness, 0.975);
    actions->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(square.saturation, 0.425);
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(square.saturation, 0.405);
    EXPECT_EQ(square.changes, 3);
    EXPECT_EQ(area->valueInterface()->currentValue().toDouble(), 0.405);

    SliderOwner slider;
    QAccessibleInterface* hue = QAccessible::queryAccessibleInterface(slider.slider);
    ASSERT_NE(hue, nullptr);
    EXPECT_EQ(hue->text(QAccessible::Name), "Hue");
    slider.value = 0.125;
    EXPECT_EQ(hue->text(QAccessible::Value), "Hue 13%");
    slider.value = 1.5;
    EXPECT_EQ(hue->text(QAccessible::Value), "Hue 150%") << "of the value as it is";
    hue->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(slider.value, 1);
    EXPECT_EQ(SBAreaRules::accessibilityValueText(-0.005, 0.015), "Saturation -1%, Brightness 2%") << "halves away from zero";
}

TEST_F(ColorControlsTest, TheFocusRingShowsOnlyWhileFocusedWithRingsShown)
{
    SquareOwner square;
    SliderOwner slider;
    square.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&square.window));
    square.area->setFocus(Qt::TabFocusReason);
    test::setRingsShown(false);
    EXPECT_FALSE(square.area->isFocusRingShown()) << "focused, rings off";
    test::setRingsShown(true);
    EXPECT_TRUE(square.area->isFocusRingShown());
    EXPECT_FALSE(slider.slider->isFocusRingShown()) << "rings on, not focused";
    slider.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&slider.window));
    slider.slider->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(slider.slider->isFocusRingShown());
}

}
}
