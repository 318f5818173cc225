#include "app/ui/editor/timeline/ClipSpeedMenu.h"
#include "app/ui/editor/timeline/TimelineSpeedControl.h"
#include "app/ui/editor/timeline/TimelineSpeedPopoverContent.h"
#include "tests/support/OwnedApplicationTest.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCompactSlider.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kestrovane::TimelineSpeedControlTests {

struct SpeedControlTest : test::OwnedApplicationTest {
    std::vector<double> applied;
    int spaces = 0;
    std::vector<bool> focusReports;
    // Last, so the control goes before what its callbacks write to.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    TimelineSpeedControl* control = nullptr;

    void make(TimelineSpeedControl::Inputs inputs)
    {
        window->resize(600, 300);
        control = new TimelineSpeedControl(std::move(inputs),
            { [this](double speed) { applied.push_back(speed); }, [this] { ++spaces; }, [this](bool focused) { focusReports.push_back(focused); } },
            172, window.get());
        control->setGeometry(200, 20, control->sizeHint().width(), control->sizeHint().height());
        window->show();
        settle();
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    LiquidCompactSlider& slider() const { return control->popoverContent()->slider(); }
    QString header() const { return control->popoverContent()->findChild<QLabel*>("timelineSpeedPopover_value")->text(); }
    // The slider's x for a speed.
    double sliderX(double speed) const { return (speed - 1) / 7 * slider().width(); }
    void pointer(QEvent::Type type, double x, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QPointF at(x, slider().height() / 2.0);
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, slider().mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, modifiers);
        QApplication::sendEvent(&slider(), &event);
    }
};

TEST_F(SpeedControlTest, NamesItsIdentifiersAfterTheClipUnlessItIsTheSelectedOne)
{
    struct Case {
        const char* name;
        bool legacy;
        std::optional<std::string> suffix;
        const char* picker;
        const char* slider;
    };
    const std::vector<Case> cases {
        { "another clip", false, "A1", "output_speedPicker_A1", "output_speedSlider_A1" },
        { "the selected clip", true, "A1", "output_speedPicker", "output_speedSlider" },
        { "no suffix", false, std::nullopt, "output_speedPicker", "output_speedSlider" },
    };
    make({ 1.5, {}, false, false });
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        control->setInputs({ 1.5, item.suffix, item.legacy, false });
        EXPECT_EQ(control->speedPickerAccessibilityIdentifier(), item.picker);
        EXPECT_EQ(control->objectName().toStdString(), item.picker);
        EXPECT_EQ(control->speedSliderAccessibilityIdentifier(), item.slider);
        control->setPopoverPresented(true);
        EXPECT_EQ(slider().objectName().toStdString(), item.slider);
        control->setPopoverPresented(false);
    }
}

TEST_F(SpeedControlTest, TheCompactTriggerShowsOnlyTheSymbolAndNamesTheSpeedInItsTooltip)
{
    make({ 1.5, "A1", false, false });
    EXPECT_EQ(control->toolTip(), "Speed");
    const int fullWidth = control->sizeHint().width();
    control->setInputs({ 1.5, "A1", false, true });
    EXPECT_EQ(control->toolTip(), "Speed 1.5x");
    EXPECT_EQ(control->sizeHint().width(),
        static_cast<int>(std::ceil(2 * TimelineSpeedControl::insets + TimelineSpeedControl::symbolSide)));
    EXPECT_GT(fullWidth, control->sizeHint().width() + 10);
    auto* accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Speed");
    EXPECT_EQ(accessible->text(QAccessible::Value), "1.5x");
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->childCount(), 0);
}

TEST_F(SpeedControlTest, SpaceOnTheFocusedTriggerPlaysWithoutOpeningAndReturnOpens)
{
    make({ 1.5, "A1", false, false });
    control->setFocus(Qt::TabFocusReason);
    settle();
    QTest::keyClick(control, Qt::Key_Space);
    EXPECT_EQ(spaces, 1);
    EXPECT_FALSE(control->isPopoverPresented());
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_TRUE(control->isPopoverPresented());
    QTest::keyClick(control, Qt::Key_Return);
    EXPECT_FALSE(control->isPopoverPresented());
    EXPECT_EQ(spaces, 1);
}

TEST_F(SpeedControlTest, TellsTheHostItHoldsFocusWhileThePopoverIsOpen)
{
    make({ 1.5, "A1", false, false });
    auto* other = new QWidget(window.get());
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 200, 20, 20);
    other->show();
    control->setFocus(Qt::TabFocusReason);
    settle();
    QTest::mouseClick(control, Qt::LeftButton);
    ASSERT_TRUE(control->isPopoverPresented());
    other->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(focusReports, std::vector<bool> { true });
    control->setPopoverPresented(false);
    EXPECT_EQ(focusReports, (std::vector<bool> { true, false }));
}

TEST_F(SpeedControlTest, ASliderDragAppliesNothingUntilReleaseThenOnce)
{
    make({ 1.0, "A1", false, false });
    QTest::mouseClick(control, Qt::LeftButton);
    ASSERT_NE(control->popover(), nullptr);
    settle();
    pointer(QEvent::MouseButtonPress, 1);
    pointer(QEvent::MouseMove, sliderX(1.8));
    pointer(QEvent::MouseMove, sliderX(2.3));
    EXPECT_EQ(header(), "2.3x");
    EXPECT_TRUE(applied.empty());
    pointer(QEvent::MouseButtonRelease, sliderX(2.3));
    EXPECT_EQ(applied, std::vector<double> { 2.3 });
    auto* accessible = QAccessible::queryAccessibleInterface(&slider());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Speed");
    EXPECT_EQ(accessible->text(QAccessible::Value), "2.3x");
    EXPECT_EQ(slider().bubble(), nullptr);
    QTest::mouseClick(control, Qt::LeftButton);
    EXPECT_FALSE(control->isPopoverPresented());
    EXPECT_EQ(applied, std::vector<double> { 2.3 });
}

// A plain drag is held by the menu's presets near them and reaches the steps between them.
TEST_F(SpeedControlTest, APlainDragIsHeldByThePresetSpeedsNearThem)
{
    struct Case {
        double pointedAt;
        const char* shown;
    };
    const std::vector<Case> cases { { 1.4, "1.5x" }, { 1.6, "1.5x" }, { 1.7, "1.7x" }, { 1.3, "1.3x" }, { 2.9, "3.0x" }, { 5.8, "5.8x" }, { 5.9, "6.0x" },
        { 7.9, "8.0x" }, { 7.2, "7.2x" } };
    make({ 1.0, "A1", false, false });
    control->setPopoverPresented(true);
    settle();
    pointer(QEvent::MouseButtonPress, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointedAt);
        pointer(QEvent::MouseMove, sliderX(c.pointedAt));
        EXPECT_EQ(header().toStdString(), c.shown);
    }
    pointer(QEvent::MouseButtonRelease, sliderX(7.2));
    EXPECT_EQ(applied, std::vector<double> { 7.2 });
}

// With Shift the drag is fine: a press sets nothing, the speed moves from where it is a tenth as fast
// as the pointer (0.1 for about 21 points), and without Shift again it goes on from there at full pace.
TEST_F(SpeedControlTest, AShiftDragMovesTheSpeedInFineStepsFromWhereItIs)
{
    make({ 1.0, "A1", false, false });
    control->setPopoverPresented(true);
    settle();
    const double step = slider().width() / 70.0;
    const double press = sliderX(5);
    pointer(QEvent::MouseButtonPress, press, Qt::ShiftModifier);
    EXPECT_EQ(header(), "1.0x") << "the press sets nothing";
    EXPECT_TRUE(slider().isFineDragging());
    struct Case {
        double points;
        const char* shown;
    };
    for (const Case& c : std::vector<Case> { { 10 * step + 1, "1.1x" }, { 30 * step + 1, "1.3x" }, { 70, "1.3x" } }) {
        SCOPED_TRACE(c.points);
        pointer(QEvent::MouseMove, press + c.points, Qt::ShiftModifier);
        EXPECT_EQ(header().toStdString(), c.shown);
    }
    // Shift let go: the next move goes on from where the speed is.
    pointer(QEvent::MouseMove, press + 70, Qt::NoModifier);
    EXPECT_FALSE(slider().isFineDragging());
    EXPECT_EQ(header(), "1.3x");
    pointer(QEvent::MouseMove, press + 70 + 10 * step, Qt::NoModifier);
    EXPECT_EQ(header(), "2.3x") << "on from 1.3 at full pace";
    pointer(QEvent::MouseButtonRelease, press + 70 + 10 * step);
    EXPECT_EQ(applied, std::vector<double> { 2.3 });
}

// The slider has the keyboard as the popover opens: the arrows step the draft by 0.1.
TEST_F(SpeedControlTest, TheSliderTakesTheKeyboardAsThePopoverOpens)
{
    make({ 1.5, "A1", false, false });
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::mouseClick(control, Qt::LeftButton);
    settle();
    ASSERT_TRUE(control->isPopoverPresented());
    EXPECT_EQ(QApplication::focusWidget(), &slider());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(header(), "1.7x");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(header(), "1.6x");
}

TEST_F(SpeedControlTest, OpeningAndClosingAppliesOnlyAnOffGridSpeed)
{
    struct Case {
        const char* name;
        double speed;
        std::vector<double> applied;
    };
    const std::vector<Case> cases {
        { "on the grid", 1.5, {} },
        { "off the grid", 1.25, { 1.3 } },
        { "below one", 0.5, { 1 } },
    };
    make({ 1.0, "A1", false, false });
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        applied.clear();
        control->setInputs({ item.speed, "A1", false, false });
        control->setPopoverPresented(true);
        control->setPopoverPresented(false);
        EXPECT_EQ(applied, item.applied);
    }
}

TEST_F(SpeedControlTest, TakesAnOutsideChangeWhileIdleAndIgnoresItDuringADrag)
{
    make({ 1.0, "A1", false, false });
    control->setPopoverPresented(true);
    settle();
    control->setInputs({ 2.0, "A1", false, false });
    EXPECT_EQ(header(), "2.0x");
    pointer(QEvent::MouseButtonPress, sliderX(4));
    EXPECT_EQ(header(), "4.0x");
    control->setInputs({ 3.0, "A1", false, false });
    EXPECT_EQ(header(), "4.0x");
    pointer(QEvent::MouseButtonRelease, sliderX(4));
    EXPECT_EQ(applied, std::vector<double> { 4 });
}

TEST_F(SpeedControlTest, EscapeAndAPressOutsideCloseThePopover)
{
    make({ 1.5, "A1", false, false });
    control->setPopoverPresented(true);
    settle();
    QTest::keyClick(&slider(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(control->isPopoverPresented());
    control->setPopoverPresented(true);
    settle();
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 280));
    settle();
    EXPECT_FALSE(control->isPopoverPresented());
}

TEST_F(SpeedControlTest, TheMenuChecksThePresetOrTheClipsOwnSpeed)
{
    struct Case {
        const char* name;
        double speed;
        std::vector<QString> titles;
        QString checked;
    };
    const std::vector<QString> presets { "1.0x", "1.5x", "2.0x", "3.0x", "4.0x", "6.0x", "8.0x" };
    const std::vector<Case> cases {
        { "a preset", 1.5, presets, "1.5x" },
        { "near a preset", 1.52, presets, "1.5x" },
        { "far from every preset", 1.25, { "1.0x", "1.2x", "1.5x", "2.0x", "3.0x", "4.0x", "6.0x", "8.0x" }, "1.2x" },
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        applied.clear();
        std::unique_ptr<QMenu> menu(ClipSpeedMenu::make(item.speed, [this](double speed) { applied.push_back(speed); }, nullptr));
        EXPECT_EQ(menu->title(), "Speed");
        EXPECT_EQ(menu->objectName(), "timelineClip_speedMenu");
        std::vector<QString> titles;
        std::vector<QString> checked;
        for (QAction* action : menu->actions()) {
            titles.push_back(action->text());
            if (action->isChecked())
                checked.push_back(action->text());
        }
        EXPECT_EQ(titles, item.titles);
        EXPECT_EQ(checked, std::vector<QString> { item.checked });
        menu->actions().back()->trigger();
        EXPECT_EQ(applied, std::vector<double> { 8 });
        EXPECT_EQ(menu->actions().back()->isChecked(), true);
    }
}

}

namespace kestrovane::TimelineSpeedControlTests {

TEST_F(SpeedControlTest, ThePopoverHangsBelowTheTriggerAndFollowsIt)
{
    make({ 1.5, "A1", false, false });
    control->setPopoverPresented(true);
    settle();
    DSPopover* popover = control->popover();
    ASSERT_NE(popover, nullptr);
    const auto centredUnder = [&] {
        const QRect trigger = control->geometry();
        EXPECT_EQ(popover->width(), 172);
        EXPECT_EQ(popover->y(), trigger.bottom() + 1 + static_cast<int>(DSPopover::gap));
        EXPECT_NEAR(popover->geometry().center().x(), trigger.center().x(), 1);
    };
    centredUnder();
    control->move(320, 60);
    settle();
    centredUnder();
}

}

namespace kestrovane::TimelineSpeedControlTests {

TEST_F(SpeedControlTest, TheTriggerIsDimAtRestAndFullWhileOpen)
{
    make({ 1.5, "A1", false, false });
    EXPECT_EQ(control->foregroundOpacity(), 0.5);
    QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), control->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(control, &enter);
    EXPECT_TRUE(control->isHovering());
    control->setPopoverPresented(true);
    EXPECT_EQ(control->foregroundOpacity(), 1);
}

}
