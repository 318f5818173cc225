#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSliderBubble.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::liquidCompactSliderTests {
namespace {

// An owner of a value with a slider in its window: it records every edit's begin and end.
struct Owner {
    double value = 0;
    std::vector<bool> edits;
    test::KeyRecorder window;
    QPointer<LiquidCompactSlider> slider;

    Owner(LiquidControlServices services, double lower, double upper, std::optional<double> step = {}, LiquidCompactSlider::ValueLabel label = {},
        QSize size = { 200, 22 })
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 60, 20, 20);
        slider = new LiquidCompactSlider({ [this] { return value; }, [this](double written) { value = written; } }, lower, upper, step, true,
            std::move(label), [this](bool editing) { edits.push_back(editing); }, services);
        slider->setObjectName("testSlider");
        slider->setFixedSize(size);
        layout->addWidget(slider);
        test::showActive(window);
    }

    void pointer(QEvent::Type type, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(x, slider->height() / 2.0);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, slider->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(slider, &event);
    }
};

using LiquidCompactSliderTest = test::ValueControlTest;

TEST_F(LiquidCompactSliderTest, AClickWithoutMovementSetsTheValueAsOneEdit)
{
    Owner owner(services(), 0, 100);
    QTest::mouseClick(owner.slider, Qt::LeftButton, Qt::NoModifier, QPoint(50, 11));
    EXPECT_DOUBLE_EQ(owner.value, 25);
    EXPECT_EQ(owner.edits, (std::vector { true, false }));
    EXPECT_TRUE(haptics.empty());
}

// With Shift the drag moves the value from where it is at a tenth of the pointer's pace, a press sets
// nothing, and once Shift is let go the drag goes on from there at full pace; it is one edit throughout.
TEST_F(LiquidCompactSliderTest, AShiftDragMovesTheValueFinelyFromWhereItIs)
{
    Owner owner(services(), 0, 100);
    owner.value = 20;
    owner.slider->refreshValue();
    struct Step {
        double x;
        Qt::KeyboardModifiers modifiers;
        double value;
    };
    owner.pointer(QEvent::MouseButtonPress, 150, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(owner.value, 20) << "the press sets nothing";
    for (const Step& step : std::vector<Step> { { 190, Qt::ShiftModifier, 22 }, { 110, Qt::ShiftModifier, 18 }, { 110, Qt::NoModifier, 18 },
             { 150, Qt::NoModifier, 38 }, { 170, Qt::ShiftModifier, 38 }, { 190, Qt::ShiftModifier, 39 } }) {
        SCOPED_TRACE(step.x);
        owner.pointer(QEvent::MouseMove, step.x, step.modifiers);
        EXPECT_NEAR(owner.value, step.value, 1e-9);
    }
    owner.pointer(QEvent::MouseButtonRelease, 190);
    EXPECT_EQ(owner.edits, (std::vector { true, false }));
}

TEST_F(LiquidCompactSliderTest, ASteppedDragPlaysAHapticOnlyOnChangesAtMostOncePerInterval)
{
    Owner owner(services(), 0, 1, 0.1);
    owner.pointer(QEvent::MouseButtonPress, 2);
    EXPECT_TRUE(haptics.empty()) << "the press wrote nothing new";
    owner.pointer(QEvent::MouseMove, 20);
    EXPECT_DOUBLE_EQ(owner.value, 0.1);
    EXPECT_EQ(haptics.size(), 1u);
    clock.advance(0.03);
    owner.pointer(QEvent::MouseMove, 40);
    EXPECT_DOUBLE_EQ(owner.value, 0.2);
    EXPECT_EQ(haptics.size(), 1u) << "within the interval";
    clock.advance(0.1);
    owner.pointer(QEvent::MouseMove, 42);
    EXPECT_EQ(haptics.size(), 1u) << "the snapped value did not change";
    owner.pointer(QEvent::MouseMove, 60);
    EXPECT_DOUBLE_EQ(owner.value, 0.3);
    EXPECT_EQ(haptics, (std::vector(2, DSHaptics::Pattern::alignment)));
    owner.pointer(QEvent::MouseButtonRelease, 60);
    EXPECT_EQ(owner.edits, (std::vector { true, false }));

    Owner unstepped(services(), 0, 1);
    clock.advance(1);
    unstepped.pointer(QEvent::MouseButtonPress, 10);
    unstepped.pointer(QEvent::MouseMove, 150);
    unstepped.pointer(QEvent::MouseButtonRelease, 150);
    EXPECT_DOUBLE_EQ(unstepped.value, 0.75);
    EXPECT_EQ(haptics.size(), 2u) << "a drag without a step plays nothing";
}

TEST_F(LiquidCompactSliderTest, ABurstOfArrowKeysIsOneEditEndingAQuarterSecondAfterTheLast)
{
    Owner owner(services(), 0, 100);
    owner.slider->setFocus();
    for (int press = 0; press < 5; ++press) {
        test::sendKey(*owner.slider, Qt::Key_Right);
        EXPECT_EQ(owner.edits, (std::vector { true })) << press;
        advance(0.1);
    }
    EXPECT_DOUBLE_EQ(owner.value, 25);
    advance(0.14);
    EXPECT_EQ(owner.edits, (std::vector { true })) << "0.24 s after the last";
    advance(0.02);
    EXPECT_EQ(owner.edits, (std::vector { true, false }));
    test::sendKey(*owner.slider, Qt::Key_Down);
    test::sendKey(*owner.slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(owner.value, 15);
    EXPECT_TRUE(owner.window.keys.empty()) << "the arrows are the slider's";
    EXPECT_TRUE(haptics.empty()) << "keys play no haptic";
}

TEST_F(LiquidCompactSliderTest, AKeyAtABoundIsConsumedAndCallsNothing)
{
    Owner owner(services(), 0, 100);
    owner.value = 100;
    owner.slider->setFocus();
    test::sendKey(*owner.slider, Qt::Key_Up);
    test::sendKey(*owner.slider, Qt::Key_Right);
    advance(1);
    EXPECT_DOUBLE_EQ(owner.value, 100);
    EXPECT_TRUE(owner.edits.empty());
    EXPECT_TRUE(owner.window.keys.empty());
    test::sendKey(*owner.slider, Qt::Key_Space);
    EXPECT_EQ(owner.window.keys, (std::vector<int> { Qt::Key_Space })) << "other keys go on";
}

TEST_F(LiquidCompactSliderTest, RemovalEndsEachEditUnderWayOnce)
{
    {
        Owner owner(services(), 0, 100);
        owner.slider->setFocus();
        owner.pointer(QEvent::MouseButtonPress, 100);
        test::sendKey(*owner.slider, Qt::Key_Right);
        EXPECT_EQ(owner.edits, (std::vector { true, true }));
        delete owner.slider;
        EXPECT_EQ(owner.edits, (std::vector { true, true, false, false }));
        advance(1);
        EXPECT_EQ(owner.edits.size(), 4u) << "the cancelled end does not run";
    }
    Owner hidden(services(), 0, 100);
    hidden.pointer(QEvent::MouseButtonPress, 100);
    hidden.slider->hide();
    EXPECT_EQ(hidden.edits, (std::vector { true, false }));
    hidden.pointer(QEvent::MouseButtonRelease, 100);
    EXPECT_EQ(hidden.edits.size(), 2u) << "the drag ended once";
}

TEST_F(LiquidCompactSliderTest, WithoutWidthADragNeitherBeginsNorEnds)
{
    Owner owner(services(), 0, 100, {}, {}, { 0, 22 });
    owner.value = 40;
    owner.pointer(QEvent::MouseButtonPress, 0);
    owner.pointer(QEvent::MouseMove, 10);
    owner.pointer(QEvent::MouseButtonRelease, 10);
    EXPECT_DOUBLE_EQ(owner.value, 40);
    EXPECT_TRUE(owner.edits.empty());
}

TEST_F(LiquidCompactSliderTest, AssistiveTechnologyReadsTheValueAndStepsIt)
{
    Owner owner(services(), 0, 100);
    owner.value = 25;
    owner.slider->setAccessibleName("Size");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(owner.slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Size");
    EXPECT_EQ(accessible->text(QAccessible::Value), "25%");
    ASSERT_NE(accessible->valueInterface(), nullptr);
    EXPECT_EQ(accessible->valueInterface()->currentValue().toDouble(), 25);
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(owner.value, 30);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(owner.value, 20);
    EXPECT_EQ(owner.edits, (std::vector { true }));
    advance(0.25);
    EXPECT_EQ(owner.edits, (std::vector { true, false }));
}

TEST_F(LiquidCompactSliderTest, TheBubbleShowsTheLabelAboveTheThumbWhileDragging)
{
    std::string label = "1.50x";
    Owner owner(services(), 0, 100, {}, [&label](double) { return label; });
    owner.pointer(QEvent::MouseButtonPress, 100);
    LiquidCompactSliderBubble* bubble = owner.slider->bubble();
    ASSERT_NE(bubble, nullptr);
    driver.run(400);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->label(), "1.50x");
    // Centred 30 points above the slider's middle, over the thumb.
    const QPointF centre = bubble->mapTo(&owner.window, bubble->plateRect().center());
    const QPointF expected = owner.slider->mapTo(&owner.window, QPoint(100, 11)) - QPointF(0, 30);
    EXPECT_NEAR(centre.x(), expected.x(), 1);
    EXPECT_NEAR(centre.y(), expected.y(), 1);
    label.clear();
    owner.pointer(QEvent::MouseMove, 120);
    EXPECT_DOUBLE_EQ(bubble->plateRect().width(), LiquidCompactSliderBubble::minimumWidth) << "an empty label";
    owner.pointer(QEvent::MouseButtonRelease, 120);
    driver.run(1200);
    EXPECT_FALSE(bubble->isVisible());
}

TEST_F(LiquidCompactSliderTest, TheBorderShowsFocusOnlyWhileRingsAreShown)
{
    Owner owner(services(), 0, 100);
    owner.slider->setFocus();
    test::setRingsShown(false);
    EXPECT_FALSE(owner.slider->isFocusRingShown());
    test::setRingsShown(true);
    EXPECT_TRUE(owner.slider->isFocusRingShown());
    owner.slider->clearFocus();
    EXPECT_FALSE(owner.slider->isFocusRingShown());
}

TEST_F(LiquidCompactSliderTest, ScreenshotsAtRestHoveredFocusedAndMidDrag)
{
    Owner owner(services(), 0, 100, {}, [](double value) { return std::to_string(int(value)) + "%"; }, { 180, 24 });
    owner.value = 40;
    owner.slider->refreshValue();
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "slider-rest");
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(owner.slider, &enter);
    driver.run(500);
    EXPECT_TRUE(owner.slider->isHovered());
    test::saveScreenshot(owner.window.grab().toImage(), "slider-hovered");
    owner.slider->setFocus();
    test::setRingsShown(true);
    test::saveScreenshot(owner.window.grab().toImage(), "slider-focused");
    owner.pointer(QEvent::MouseButtonPress, 120);
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "slider-dragging");
    EXPECT_EQ(owner.slider->bubble()->label(), "66%");
    owner.pointer(QEvent::MouseButtonRelease, 120);
}

}
}
