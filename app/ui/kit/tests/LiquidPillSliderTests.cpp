#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidPillSlider.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace kestrovane::liquidPillSliderTests {
namespace {

std::string percent(double value)
{
    return std::to_string(int(std::lround(value * 100))) + "%";
}

struct Setup {
    LiquidPillSlider::Range range { 0, 1 };
    std::vector<double> snaps;
    std::vector<double> marks;
    double value = 0;
    int width = 300;
    bool showsDragBubble = true;
};

// An owner of a value with a pill slider in its window: it records every edit's begin and end.
struct Owner {
    double value = 0;
    std::vector<bool> edits;
    test::KeyRecorder window;
    QPointer<LiquidPillSlider> slider;

    Owner(LiquidControlServices services, const Setup& setup)
        : value(setup.value)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 60, 20, 20);
        slider = new LiquidPillSlider("Blur", { [this] { return value; }, [this](double written) { value = written; } }, setup.range, setup.snaps,
            setup.marks, percent, [this](bool editing) { edits.push_back(editing); }, setup.showsDragBubble, true, services);
        slider->setObjectName("pillSlider");
        slider->setFixedWidth(setup.width);
        layout->addWidget(slider);
        test::showActive(window);
    }

    void pointer(QEvent::Type type, double x)
    {
        const QPointF at(x, 22);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, slider->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
    }
    void hover()
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(slider, &enter);
    }
};

using LiquidPillSliderTest = test::ValueControlTest;

TEST_F(LiquidPillSliderTest, TheSliderIsFortyFourHighAndStartsAtRest)
{
    Owner owner(services(), {});
    EXPECT_EQ(owner.slider->height(), 44);
    EXPECT_FALSE(owner.slider->isDragging());
    EXPECT_FALSE(owner.slider->isHovered());
    EXPECT_FALSE(owner.slider->isKeyboardEditing());
    EXPECT_EQ(owner.slider->focusPolicy(), Qt::StrongFocus);
}

TEST_F(LiquidPillSliderTest, AClickSetsTheValueAsOneEditAndTheEndDoesNotMoveIt)
{
    Owner owner(services(), { .snaps = { 0, 0.5, 1 } });
    owner.pointer(QEvent::MouseButtonPress, 0.26 * 300);
    EXPECT_DOUBLE_EQ(owner.value, 0.5);
    EXPECT_TRUE(owner.slider->isDragging());
    EXPECT_EQ(owner.edits, (std::vector { true }));
    owner.pointer(QEvent::MouseButtonRelease, 290);
    EXPECT_DOUBLE_EQ(owner.value, 0.5);
    EXPECT_FALSE(owner.slider->isDragging());
    EXPECT_EQ(owner.edits, (std::vector { true, false }));
    EXPECT_EQ(haptics, (std::vector { DSHaptics::Pattern::alignment }));
    // A second drag is its own edit; a tie goes to the detent listed first.
    Owner tie(services(), { .snaps = { 1, 0 } });
    tie.pointer(QEvent::MouseButtonPress, 150);
    tie.pointer(QEvent::MouseButtonRelease, 150);
    tie.pointer(QEvent::MouseButtonPress, 10);
    tie.pointer(QEvent::MouseButtonRelease, 10);
    EXPECT_DOUBLE_EQ(tie.value, 0);
    EXPECT_EQ(tie.edits, (std::vector { true, false, true, false }));
}

TEST_F(LiquidPillSliderTest, DragHapticsPlayOnCrossedMarksThroughTheThrottle)
{
    Owner owner(services(), { .marks = { 0.5 }, .value = 0.2 });
    clock.advance(1);
    owner.pointer(QEvent::MouseButtonPress, 0.4 * 300);
    EXPECT_TRUE(haptics.empty()) << "no mark crossed";
    owner.pointer(QEvent::MouseMove, 0.6 * 300);
    EXPECT_EQ(haptics.size(), 1u) << "crossed upwards";
    clock.advance(0.03);
    owner.pointer(QEvent::MouseMove, 0.4 * 300);
    EXPECT_EQ(haptics.size(), 1u) << "crossed again within 0.06 s";
    clock.advance(0.1);
    owner.pointer(QEvent::MouseMove, 0.4 * 300);
    EXPECT_EQ(haptics.size(), 1u) << "an unchanged candidate plays nothing";
    owner.pointer(QEvent::MouseMove, 0.7 * 300);
    EXPECT_EQ(haptics, (std::vector(2, DSHaptics::Pattern::alignment)));
    owner.pointer(QEvent::MouseButtonRelease, 0.7 * 300);

    Owner free(services(), {});
    clock.advance(1);
    free.pointer(QEvent::MouseButtonPress, 10);
    free.pointer(QEvent::MouseMove, 290);
    free.pointer(QEvent::MouseButtonRelease, 290);
    EXPECT_EQ(haptics.size(), 2u) << "a free drag without marks plays none";
}

TEST_F(LiquidPillSliderTest, ARunOfKeysIsOneEditEndingAQuarterSecondAfterTheLast)
{
    Owner owner(services(), { .range = { 0, 100 }, .value = 10 });
    owner.slider->setFocus();
    for (int press = 0; press < 10; ++press) {
        test::sendKey(*owner.slider, Qt::Key_Right);
        advance(0.2);
    }
    EXPECT_DOUBLE_EQ(owner.value, 60);
    EXPECT_EQ(owner.edits, (std::vector { true }));
    advance(0.049);
    EXPECT_EQ(owner.edits, (std::vector { true }));
    advance(0.001);
    EXPECT_EQ(owner.edits, (std::vector { true, false }));
    EXPECT_EQ(haptics.front(), DSHaptics::Pattern::levelChange);
    test::sendKey(*owner.slider, Qt::Key_Down);
    test::sendKey(*owner.slider, Qt::Key_Left);
    test::sendKey(*owner.slider, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(owner.value, 55);
    EXPECT_TRUE(owner.window.keys.empty()) << "the arrows are the slider's";
}

TEST_F(LiquidPillSliderTest, AKeyAtABoundWritesNothingAndCallsNothing)
{
    Owner owner(services(), { .range = { 0, 100 }, .value = 100 });
    owner.slider->setFocus();
    test::sendKey(*owner.slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(owner.value, 100);
    EXPECT_TRUE(owner.edits.empty());
    EXPECT_TRUE(haptics.empty());
    EXPECT_TRUE(owner.window.keys.empty()) << "handled also when nothing moves";
    // A value outside the range starts from the clamped one.
    owner.value = 180;
    test::sendKey(*owner.slider, Qt::Key_Left);
    EXPECT_DOUBLE_EQ(owner.value, 95);
    // A value that is no number starts from the lower bound.
    owner.value = std::numeric_limits<double>::quiet_NaN();
    test::sendKey(*owner.slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(owner.value, 5);
}

TEST_F(LiquidPillSliderTest, ADragInsideABurstAddsItsOwnPairAndTheBurstEndsByItsTimer)
{
    Owner owner(services(), { .range = { 0, 100 }, .value = 50 });
    owner.slider->setFocus();
    test::sendKey(*owner.slider, Qt::Key_Right);
    owner.pointer(QEvent::MouseButtonPress, 30);
    owner.pointer(QEvent::MouseButtonRelease, 30);
    EXPECT_EQ(owner.edits, (std::vector { true, true, false }));
    advance(0.25);
    EXPECT_EQ(owner.edits, (std::vector { true, true, false, false }));
}

TEST_F(LiquidPillSliderTest, HidingOrDestroyingTheSliderClosesEveryEditOnce)
{
    Owner owner(services(), { .range = { 0, 100 } });
    owner.slider->setFocus();
    test::sendKey(*owner.slider, Qt::Key_Right);
    owner.pointer(QEvent::MouseButtonPress, 200);
    owner.slider->hide();
    EXPECT_EQ(owner.edits, (std::vector { true, true, false, false }));
    EXPECT_FALSE(owner.slider->isDragging());
    owner.pointer(QEvent::MouseButtonRelease, 200);
    advance(1);
    EXPECT_EQ(owner.edits.size(), 4u);

    Owner destroyed(services(), { .range = { 0, 100 } });
    destroyed.slider->setFocus();
    test::sendKey(*destroyed.slider, Qt::Key_Right);
    destroyed.pointer(QEvent::MouseButtonPress, 200);
    delete destroyed.slider;
    advance(1);
    EXPECT_EQ(destroyed.edits, (std::vector { true, true, false, false }));
}

TEST_F(LiquidPillSliderTest, TheHandleAndBubbleSitOverTheValueAtTheEndsAndTheMiddle)
{
    for (const double x : { 0.0, 150.0, 299.0 }) {
        SCOPED_TRACE(x);
        Owner owner(services(), {});
        owner.pointer(QEvent::MouseButtonPress, x);
        driver.run(600);
        const double centre = std::clamp(x, 6.0, 294.0);
        const QRectF handle = owner.slider->shownHandleRect();
        EXPECT_DOUBLE_EQ(handle.center().x(), centre);
        EXPECT_EQ(handle.size(), QSizeF(4, 28));
        LiquidPillBubble* bubble = owner.slider->bubble();
        ASSERT_NE(bubble, nullptr);
        EXPECT_TRUE(bubble->isVisible());
        EXPECT_EQ(bubble->label(), QString::fromStdString(percent(x / 300)));
        const QPointF plate = bubble->mapTo(&owner.window, bubble->plateRect().center());
        const QPointF expected = owner.slider->mapTo(&owner.window, QPointF(centre, 22 - 36));
        EXPECT_NEAR(plate.x(), expected.x(), 1);
        EXPECT_NEAR(plate.y(), expected.y(), 1);
        EXPECT_GE(bubble->plateRect().width(), 48);
        // The handle is drawn white in its column.
        const QImage image = owner.slider->grab().toImage();
        const QColor pixel = image.pixelColor(QPoint(int(centre), 22) * image.devicePixelRatio());
        EXPECT_GT(pixel.lightness(), 200);
        owner.pointer(QEvent::MouseButtonRelease, x);
        driver.run(1200);
        EXPECT_FALSE(bubble->isVisible());
    }
}

TEST_F(LiquidPillSliderTest, TicksShowTenthsAndGrowWhileDragging)
{
    Owner owner(services(), { .value = 0.35 });
    EXPECT_DOUBLE_EQ(owner.slider->shownTicks().opacity, 0) << "hidden at rest";
    owner.hover();
    driver.run(600);
    LiquidPillTicks ticks = owner.slider->shownTicks();
    EXPECT_DOUBLE_EQ(ticks.opacity, 1);
    EXPECT_EQ(std::count(ticks.on.begin(), ticks.on.end(), 1.0), 4);
    EXPECT_DOUBLE_EQ(ticks.onScale, 1);
    EXPECT_DOUBLE_EQ(owner.slider->shownValueTextOpacity(), 0) << "the bubble will show the value";
    owner.pointer(QEvent::MouseButtonPress, 0.8 * 300);
    driver.run(600);
    ticks = owner.slider->shownTicks();
    EXPECT_EQ(std::count(ticks.on.begin(), ticks.on.end(), 1.0), 9);
    EXPECT_NEAR(ticks.onScale, 1.3, 1e-9);
    owner.pointer(QEvent::MouseButtonRelease, 0.8 * 300);
}

TEST_F(LiquidPillSliderTest, UnderReducedMotionTheHandleKeepsItsSizeAndTicksDoNotGrow)
{
    motion = test::fixedMotion(true);
    Owner owner(services(), {});
    EXPECT_EQ(owner.slider->shownHandleRect().size(), QSizeF(3, 22)) << "22 tall even when hidden";
    EXPECT_DOUBLE_EQ(owner.slider->shownHandleOpacity(), 0);
    owner.pointer(QEvent::MouseButtonPress, 150);
    EXPECT_DOUBLE_EQ(owner.slider->shownHandleRect().center().x(), 150) << "moved without animation";
    driver.run(600);
    EXPECT_EQ(owner.slider->shownHandleRect().size(), QSizeF(3, 22));
    EXPECT_DOUBLE_EQ(owner.slider->shownTicks().onScale, 1);
    owner.pointer(QEvent::MouseButtonRelease, 150);
}

TEST_F(LiquidPillSliderTest, KeyboardChangesGlideWhileAFreeDragFollowsExactly)
{
    Owner owner(services(), { .range = { 0, 100 } });
    owner.pointer(QEvent::MouseButtonPress, 150);
    EXPECT_DOUBLE_EQ(owner.slider->shownHandleRect().center().x(), 150);
    owner.pointer(QEvent::MouseButtonRelease, 150);
    owner.slider->setFocus();
    test::sendKey(*owner.slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(owner.slider->shownHandleRect().center().x(), 150) << "starts gliding from where it was";
    driver.run(800);
    EXPECT_NEAR(owner.slider->shownHandleRect().center().x(), 165, 0.01);
}

TEST_F(LiquidPillSliderTest, TheFocusRingShowsOnlyWithFocusWhileRingsAreShown)
{
    Owner owner(services(), {});
    owner.slider->setFocus();
    test::setRingsShown(false);
    EXPECT_FALSE(owner.slider->isFocusRingShown());
    const QImage without = owner.slider->grab().toImage();
    test::setRingsShown(true);
    EXPECT_TRUE(owner.slider->isFocusRingShown());
    const QImage with = owner.slider->grab().toImage();
    // The ring brightens the border and nothing inside it.
    const QPoint edge = QPoint(150, 0) * with.devicePixelRatio();
    const QPoint inside = QPoint(150, 10) * with.devicePixelRatio();
    EXPECT_GT(with.pixelColor(edge).lightness(), without.pixelColor(edge).lightness());
    EXPECT_EQ(with.pixelColor(inside), without.pixelColor(inside));
    owner.slider->clearFocus();
    EXPECT_FALSE(owner.slider->isFocusRingShown());
}

TEST_F(LiquidPillSliderTest, AssistiveTechnologyReadsOneElementAndStepsLikeTheKeys)
{
    Owner owner(services(), { .snaps = { 0.25, 0.75 }, .value = 0.25 });
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(owner.slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Blur");
    EXPECT_EQ(accessible->text(QAccessible::Value), "25%");
    ASSERT_NE(accessible->actionInterface(), nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(owner.value, 0.75);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(owner.value, 1);
    EXPECT_EQ(accessible->text(QAccessible::Value), "100%");
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(owner.value, 0.75);
    EXPECT_EQ(owner.edits, (std::vector { true }));
    advance(0.25);
    EXPECT_EQ(owner.edits, (std::vector { true, false }));
}

TEST_F(LiquidPillSliderTest, BadRangesAndWidthsDrawAndDragWithoutHarm)
{
    Owner inverted(services(), { .range = { 10, 0 }, .value = 5 });
    inverted.hover();
    driver.run(400);
    EXPECT_FALSE(inverted.slider->grab().isNull());
    EXPECT_DOUBLE_EQ(inverted.slider->model().fillWidth(inverted.slider->model().fraction(5)), 0);

    Owner noNumber(services(), { .range = { std::numeric_limits<double>::quiet_NaN(), 1 }, .value = 0.5 });
    noNumber.pointer(QEvent::MouseButtonPress, 100);
    noNumber.pointer(QEvent::MouseButtonRelease, 100);
    EXPECT_DOUBLE_EQ(noNumber.value, 0.5) << "no value that is no number is written";
    EXPECT_EQ(noNumber.edits, (std::vector { true, false }));

}

TEST_F(LiquidPillSliderTest, ScreenshotsAtRestHoveredDraggingAndFocused)
{
    Owner owner(services(), { .snaps = {}, .value = 0.4 });
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "pill-slider-rest");
    owner.hover();
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "pill-slider-hovered");
    owner.pointer(QEvent::MouseButtonPress, 200);
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "pill-slider-dragging");
    EXPECT_EQ(owner.slider->bubble()->label(), "67%");
    owner.pointer(QEvent::MouseButtonRelease, 200);
    driver.run(1200);
    owner.slider->setFocus();
    test::setRingsShown(true);
    test::saveScreenshot(owner.window.grab().toImage(), "pill-slider-focused");
}

}
}
