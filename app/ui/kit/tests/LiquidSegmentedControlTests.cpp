#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace kestrovane::liquidSegmentedControlTests {
namespace {

enum class Format { mp4, gif, png, jpeg };

std::vector<LiquidSegmentedItem<Format>> formats(std::size_t count)
{
    const std::vector<LiquidSegmentedItem<Format>> all { { Format::mp4, "MP4", "exportSheet_format_mp4" }, { Format::gif, "GIF", "exportSheet_format_gif" },
        { Format::png, "PNG", std::nullopt }, { Format::jpeg, "JPEG", "exportSheet_format_jpeg" } };
    return { all.begin(), all.begin() + static_cast<long>(count) };
}

// An owner of a selection with a segmented control in its window; it counts its writes.
struct Owner {
    Format selection;
    std::vector<Format> writes;
    test::KeyRecorder window;
    LiquidSegmentedControl<Format>* control;

    Owner(LiquidControlServices services, std::size_t count, Format selected, int width = 306, LiquidSegmentedSize size = LiquidSegmentedSize::tab)
        : selection(selected)
    {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(10, 10, 10, 10);
        control = new LiquidSegmentedControl<Format>(formats(count), { [this] { return selection; }, [this](Format written) {
                                                                          selection = written;
                                                                          writes.push_back(written);
                                                                      } },
            size, services);
        control->setObjectName("testSegmented");
        control->setFixedWidth(width);
        layout->addWidget(control);
        test::showActive(window);
    }

    LiquidSegment& segment(std::size_t index) const { return *control->segments().at(index); }
};

void enter(QWidget& widget)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget.mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(&widget, &event);
}

void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

using LiquidSegmentedControlTest = test::ValueControlTest;

TEST_F(LiquidSegmentedControlTest, SegmentsShareTheWidthAndTheThumbLiesUnderTheSelection)
{
    struct Case {
        std::string name;
        std::size_t count;
        int width;
        Format selected;
        qreal segmentWidth;
        qreal thumbX;
    };
    const std::vector<Case> cases {
        { "three in 306", 3, 306, Format::gif, 100, 103 },
        { "four in 406, the last", 4, 406, Format::jpeg, 100, 303 },
        { "two in 206", 2, 206, Format::mp4, 100, 3 },
        { "narrower than the insets", 2, 4, Format::gif, 0, 3 },
        { "no items", 0, 100, Format::gif, 94, 3 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Owner owner(services(), test.count, test.selected, test.width);
        EXPECT_DOUBLE_EQ(owner.control->segmentWidth(), test.segmentWidth);
        EXPECT_EQ(owner.control->thumbRect(), QRectF(test.thumbX, 3, test.segmentWidth, 32));
        EXPECT_EQ(owner.control->segments().size(), test.count);
        EXPECT_EQ(owner.control->height(), 41) << "38 and the well's shadow";
    }
    // The first and last segments take the 3 points at the ends.
    Owner owner(services(), 3, Format::mp4);
    EXPECT_EQ(owner.segment(0).geometry().left(), 0);
    EXPECT_EQ(owner.segment(0).width(), 103);
    EXPECT_EQ(owner.segment(1).geometry().left(), 103);
    EXPECT_EQ(owner.segment(1).width(), 100);
    EXPECT_EQ(owner.segment(2).geometry().right(), 305);
    EXPECT_EQ(owner.segment(2).labelFrame(), QRectF(0, 0, 100, owner.segment(2).height()));
    Owner small(services(), 2, Format::mp4, 200, LiquidSegmentedSize::modeSwitch);
    EXPECT_EQ(small.control->thumbRect(), QRectF(3, 3, 97, 26));
}

TEST_F(LiquidSegmentedControlTest, AnUnmatchedSelectionPutsTheThumbFirstAndSelectsNoSegment)
{
    Owner owner(services(), 3, Format::jpeg);
    EXPECT_EQ(owner.control->thumbRect().left(), 3);
    const QColor secondary = DS::Colors::resolved(DS::Colors::System::secondaryLabel);
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(owner.control->textColor(index), secondary);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&owner.segment(index));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Value), "Not selected");
    }
}

TEST_F(LiquidSegmentedControlTest, SegmentsAreButtonsNamedByTheirTitleAndIdentifier)
{
    Owner owner(services(), 3, Format::gif);
    const std::vector<QString> names { "exportSheet_format_mp4", "exportSheet_format_gif", "" };
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&owner.segment(index));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button);
        EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromStdString(formats(3)[index].label));
        EXPECT_EQ(accessible->text(QAccessible::Value), index == 1 ? "Selected" : "Not selected");
        EXPECT_EQ(owner.segment(index).objectName(), names[index]);
    }
    QAccessible::queryAccessibleInterface(&owner.segment(2))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(owner.writes, (std::vector { Format::png }));
}

TEST_F(LiquidSegmentedControlTest, ClickingTheSelectedSegmentWritesAndPlaysNothing)
{
    Owner owner(services(), 3, Format::gif);
    QTest::mouseClick(&owner.segment(1), Qt::LeftButton);
    EXPECT_TRUE(owner.writes.empty());
    EXPECT_TRUE(haptics.empty());
}

TEST_F(LiquidSegmentedControlTest, QuickSelectionsEachWriteWithOneHaptic)
{
    Owner owner(services(), 3, Format::mp4);
    QTest::mouseClick(&owner.segment(1), Qt::LeftButton);
    clock.advance(0.02);
    QTest::mouseClick(&owner.segment(2), Qt::LeftButton);
    clock.advance(0.02);
    QTest::mouseClick(&owner.segment(0), Qt::LeftButton);
    EXPECT_EQ(owner.writes, (std::vector { Format::gif, Format::png, Format::mp4 }));
    EXPECT_EQ(haptics, (std::vector { DSHaptics::Pattern::levelChange }));
    driver.run(800);
    EXPECT_EQ(owner.control->thumbRect().left(), 3) << "the thumb slid back";
}

TEST_F(LiquidSegmentedControlTest, HoverMovingBetweenSegmentsEndsOnTheNewOneInEitherOrder)
{
    Owner owner(services(), 3, Format::mp4);
    enter(owner.segment(1));
    leave(owner.segment(1));
    enter(owner.segment(2));
    EXPECT_EQ(owner.control->hoveredOption(), 2u) << "leave, then enter";
    enter(owner.segment(1));
    leave(owner.segment(2));
    EXPECT_EQ(owner.control->hoveredOption(), 1u) << "enter, then leave";
    driver.run(500);
    EXPECT_EQ(owner.control->textColor(1), DS::Colors::resolved(DS::Colors::System::label));
    leave(owner.segment(1));
    EXPECT_EQ(owner.control->hoveredOption(), std::nullopt);
}

TEST_F(LiquidSegmentedControlTest, SpaceAndReturnSelectTheFocusedSegmentOncePerPressRingsShownOrNot)
{
    Owner owner(services(), 3, Format::mp4);
    owner.segment(1).setFocus();
    test::setRingsShown(false);
    EXPECT_EQ(owner.segment(1).focusModifier().ringOpacity(), 0);
    test::sendKey(owner.segment(1), Qt::Key_Space);
    test::sendKey(owner.segment(1), Qt::Key_Space, true);
    EXPECT_EQ(owner.writes, (std::vector { Format::gif }));
    owner.segment(2).setFocus();
    test::sendKey(owner.segment(2), Qt::Key_Return);
    test::sendKey(owner.segment(2), Qt::Key_Return, true);
    EXPECT_EQ(owner.writes, (std::vector { Format::gif, Format::png }));
    EXPECT_TRUE(owner.window.keys.empty()) << "held keys are consumed too";
    test::setRingsShown(true);
    EXPECT_DOUBLE_EQ(owner.segment(2).focusModifier().ringOpacity(), 0.62);
    EXPECT_EQ(owner.segment(1).focusModifier().ringOpacity(), 0);
}

TEST_F(LiquidSegmentedControlTest, ScreenshotsAtRestHoveredAndFocused)
{
    Owner owner(services(), 3, Format::gif);
    Owner small(services(), 2, Format::mp4, 200, LiquidSegmentedSize::modeSwitch);
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "segmented-rest");
    test::saveScreenshot(small.window.grab().toImage(), "segmented-mode-switch");
    enter(owner.segment(2));
    driver.run(500);
    test::saveScreenshot(owner.window.grab().toImage(), "segmented-hovered");
    owner.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner.window));
    owner.segment(0).setFocus();
    test::setRingsShown(true);
    test::saveScreenshot(owner.window.grab().toImage(), "segmented-focused");
}

}
}
