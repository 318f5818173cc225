#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidCardBackground.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggle.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidToggleRow.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

namespace kestrovane::liquidToggleTests {
namespace {

// An owner of a Boolean with a switch and a toggle row in its window; it counts its writes.
struct Owner {
    bool on = false;
    bool other = false;
    int writes = 0;
    test::KeyRecorder window;
    LiquidToggle* toggle;
    LiquidToggle* second;
    LiquidToggleRow* row;

    explicit Owner(LiquidControlServices services)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(16, 16, 16, 16);
        const LiquidBinding<bool> binding { [this] { return on; }, [this](bool value) {
                                               on = value;
                                               ++writes;
                                           } };
        toggle = new LiquidToggle(binding, services);
        second = new LiquidToggle({ [this] { return other; }, [this](bool value) { other = value; } }, services);
        row = new LiquidToggleRow("Loop", binding, services);
        row->setObjectName("testToggleRow");
        row->setFixedWidth(280);
        for (QWidget* widget : { static_cast<QWidget*>(toggle), static_cast<QWidget*>(second), static_cast<QWidget*>(row) })
            layout->addWidget(widget, 0, Qt::AlignLeft);
        test::showActive(window);
    }
};

bool isThumb(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) > 200 && qBlue(pixel) > 200;
}

using LiquidToggleTest = test::ValueControlTest;

TEST_F(LiquidToggleTest, TheThumbKeepsTwoPointsFromEitherEndOfTheTrack)
{
    Owner owner(services());
    for (const bool on : { false, true }) {
        SCOPED_TRACE(on);
        if (owner.on != on)
            QTest::mouseClick(owner.toggle, Qt::LeftButton);
        driver.run(1500);
        EXPECT_DOUBLE_EQ(owner.toggle->shownThumbOffset(), on ? 16 : 2);
        const QImage image = owner.toggle->grab().toImage();
        ASSERT_EQ(image.size(), QSize(36, 22));
        const int middle = 11;
        // The thumb's 18 points of white, 2 from the nearer end.
        const int start = on ? 16 : 2;
        EXPECT_TRUE(isThumb(image.pixel(start + 2, middle)));
        EXPECT_TRUE(isThumb(image.pixel(start + 16, middle)));
        EXPECT_FALSE(isThumb(image.pixel(on ? 8 : 27, middle))) << "the track beside it";
        EXPECT_FALSE(isThumb(image.pixel(on ? 14 : 21, middle)));
        // The capsule leaves its corners empty and reaches both ends.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_GT(qAlpha(image.pixel(0, middle)), 0);
        EXPECT_GT(qAlpha(image.pixel(35, middle)), 0);
    }
    // On, the track is the accent: warmer than it is blue.
    const QRgb track = owner.toggle->grab().toImage().pixel(8, 11);
    EXPECT_GT(qRed(track), qBlue(track) + 40);
}

TEST_F(LiquidToggleTest, TwoSwitchesFlippedWithinTheIntervalBothFlipWithOneHaptic)
{
    Owner owner(services());
    QTest::mouseClick(owner.toggle, Qt::LeftButton);
    clock.advance(0.03);
    QTest::mouseClick(owner.second, Qt::LeftButton);
    EXPECT_TRUE(owner.on);
    EXPECT_TRUE(owner.other);
    EXPECT_EQ(haptics, (std::vector { DSHaptics::Pattern::levelChange }));
}

TEST_F(LiquidToggleTest, AClickAnywhereOnTheRowFlipsOnceAlsoOnItsSwitch)
{
    Owner owner(services());
    // Through the window, as a person's click comes: the switch lets it through to the row.
    LiquidToggle* inner = owner.row->toggleSwitch();
    QTest::mouseClick(owner.window.windowHandle(), Qt::LeftButton, Qt::NoModifier, inner->mapTo(&owner.window, QPoint(18, 11)));
    EXPECT_TRUE(owner.on);
    EXPECT_EQ(owner.writes, 1);
    QTest::mouseClick(owner.row, Qt::LeftButton, Qt::NoModifier, owner.row->cardRect().center().toPoint());
    EXPECT_FALSE(owner.on);
    EXPECT_EQ(owner.writes, 2);
    // Outside the card's rounded corner the row takes no click.
    QTest::mouseClick(owner.row, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(owner.writes, 2);
    owner.row->refreshValue();
    EXPECT_FALSE(owner.row->toggleSwitch()->isOn());
}

TEST_F(LiquidToggleTest, TheRowConsumesSpaceAndReturnOncePerPressAndPassesOtherKeys)
{
    Owner owner(services());
    owner.row->setFocus();
    test::sendKey(*owner.row, Qt::Key_Space);
    test::sendKey(*owner.row, Qt::Key_Space, true);
    EXPECT_TRUE(owner.on);
    test::sendKey(*owner.row, Qt::Key_Return);
    test::sendKey(*owner.row, Qt::Key_Return, true);
    EXPECT_FALSE(owner.on);
    EXPECT_EQ(owner.writes, 2);
    test::sendKey(*owner.row, Qt::Key_A);
    test::sendKey(*owner.row, Qt::Key_Escape);
    EXPECT_EQ(owner.window.keys, (std::vector<int> { Qt::Key_A, Qt::Key_Escape }));
}

TEST_F(LiquidToggleTest, TheRowsRingShowsAtItsOpacityOnlyWhileRingsAreShown)
{
    Owner owner(services());
    owner.row->setFocus();
    test::setRingsShown(false);
    EXPECT_EQ(owner.row->focusModifier().ringOpacity(), 0);
    test::setRingsShown(true);
    EXPECT_DOUBLE_EQ(owner.row->focusModifier().ringOpacity(), 0.55);
    EXPECT_EQ(owner.row->height(), owner.row->cardRect().height() + LiquidCardBackground::shadowReach().top() + LiquidCardBackground::shadowReach().bottom());
    EXPECT_DOUBLE_EQ(owner.row->cardRect().height(), 44);
}

TEST_F(LiquidToggleTest, AssistiveTechnologyReadsTheRowAsOneButtonWithItsState)
{
    Owner owner(services());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(owner.row);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Loop");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Off");
    EXPECT_EQ(accessible->childCount(), 0);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(owner.on);
    EXPECT_EQ(accessible->text(QAccessible::Value), "On");
}

TEST_F(LiquidToggleTest, ScreenshotsAtRestHoveredAndFocused)
{
    Owner owner(services());
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "toggle-rest");
    QTest::mouseClick(owner.second, Qt::LeftButton);
    QTest::mouseMove(owner.row, owner.row->cardRect().center().toPoint());
    driver.run(1000);
    test::saveScreenshot(owner.window.grab().toImage(), "toggle-hovered");
    owner.row->setFocus();
    test::setRingsShown(true);
    test::saveScreenshot(owner.window.grab().toImage(), "toggle-focused");
}

}
}
