#include "app/ui/editor/inspector/DeviceFrameSwatch.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorColorPopoverButton.h"
#include "app/ui/editor/inspector/InspectorColorSwatchGrid.h"
#include "app/ui/editor/inspector/InspectorFrameChoicePopoverButton.h"
#include "app/ui/editor/inspector/InspectorFrameFitPopoverRow.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFramePillRow.h"
#include "app/ui/kit/DesignSystem/Components/Inspector/InspectorFrameTrailingControl.h"
#include "app/ui/editor/inspector/tests/InspectorTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSPopover.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <numbers>
#include <vector>

namespace kestrovane::InspectorPopoverControlsTests {

using namespace kestrovane::test;

// A choice button in a pill row of the window, the choices it reports kept.
struct FitChoice : InspectorWindow {
    std::vector<DeviceFrameContentFit> chosen;
    InspectorFrameFitPopoverButton* button = nullptr;
    InspectorFramePillRow* row = nullptr;

    explicit FitChoice(DeviceFrameContentFit selection = DeviceFrameContentFit::fill)
    {
        auto* column = new QWidget;
        auto* layout = new QVBoxLayout(column);
        layout->setAlignment(Qt::AlignTop);
        button = new InspectorFrameFitPopoverButton(selection, [this](DeviceFrameContentFit fit) { chosen.push_back(fit); }, services());
        row = new InspectorFramePillRow("deviceFrame.displayLabel", button);
        layout->addWidget(row);
        show(*column);
    }

    InspectorFrameFitPopoverRow* choice(const char* name) const { return window.findChild<InspectorFrameFitPopoverRow*>(name); }
};

TEST_F(InspectorTest, AChoiceButtonOpensItsRowsWithTheCurrentOneCheckedAndReportsAChoiceThenCloses)
{
    FitChoice fixture;
    auto& button = *fixture.button;
    EXPECT_EQ(button.objectName(), "deviceFrameFit");
    EXPECT_EQ(button.valueLabel().text(), "Fill");
    EXPECT_EQ(button.height(), 28);
    EXPECT_EQ(fixture.row->cardRect().height(), 44) << "the shadow lies in the margin around the card";
    EXPECT_EQ(fixture.row->cardRect().width(), fixture.row->width() - 2 * (fixture.row->cardRect().left()));
    EXPECT_EQ(fixture.row->titleLabel()->text(), "Display");
    EXPECT_FALSE(button.isPresented());

    QTest::mouseClick(&button, Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(button.isPresented());
    EXPECT_EQ(button.popover()->width(), 148);
    const auto rows = button.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->objectName(), "deviceFrameFit_fill");
    EXPECT_EQ(rows[1]->objectName(), "deviceFrameFit_fit");
    EXPECT_EQ(rows[0]->text(), "Fill");
    EXPECT_EQ(rows[1]->text(), "Fit");
    EXPECT_EQ(rows[0]->height(), 32);
    EXPECT_EQ(rows[1]->y() - rows[0]->geometry().bottom() - 1, 4);
    EXPECT_TRUE(rows[0]->isSelected());
    EXPECT_FALSE(rows[1]->isSelected());
    EXPECT_EQ(rows[0]->accessibilityValue(), "Selected");
    EXPECT_EQ(rows[1]->accessibilityValue(), "Not selected");
    // The hidden checkmark keeps its room, so the titles and checkmarks line up.
    EXPECT_EQ(rows[0]->checkmarkRect(), rows[1]->checkmarkRect());
    EXPECT_EQ(rows[1]->checkmarkOpacity(), 0);

    QTest::mouseClick(rows[1], Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.chosen, (std::vector { DeviceFrameContentFit::fit }));
    EXPECT_FALSE(button.isPresented());
    EXPECT_EQ(button.selection(), DeviceFrameContentFit::fill) << "the owner passes the new selection";
    EXPECT_EQ(button.valueLabel().text(), "Fill");
    button.setSelection(DeviceFrameContentFit::fit);
    EXPECT_EQ(button.valueLabel().text(), "Fit");
}

TEST_F(InspectorTest, ChoosingTheSelectedRowStillReportsItOnceAndCloses)
{
    FitChoice fixture(DeviceFrameContentFit::fit);
    QTest::mouseClick(fixture.button, Qt::LeftButton);
    fixture.settle();
    auto* fit = fixture.choice("deviceFrameFit_fit");
    ASSERT_NE(fit, nullptr);
    EXPECT_TRUE(fit->isSelected());
    QTest::mouseClick(fit, Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(fixture.chosen, (std::vector { DeviceFrameContentFit::fit }));
    EXPECT_FALSE(fixture.button->isPresented());
    EXPECT_EQ(fixture.choice("deviceFrameFit_fit"), nullptr) << "the popover is gone";
}

TEST_F(InspectorTest, ReturnOrSpaceOnAFocusedButtonOpensAndOnAFocusedRowChooses)
{
    for (const auto key : { Qt::Key_Return, Qt::Key_Space }) {
        FitChoice fixture;
        fixture.window.activateWindow();
        fixture.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fixture.button, key);
        fixture.settle();
        ASSERT_TRUE(fixture.button->isPresented()) << key;
        auto* fit = fixture.choice("deviceFrameFit_fit");
        ASSERT_NE(fit, nullptr);
        fit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(fit, key);
        fixture.settle();
        EXPECT_EQ(fixture.chosen, (std::vector { DeviceFrameContentFit::fit })) << key;
        EXPECT_FALSE(fixture.button->isPresented()) << key;
    }
}

TEST_F(InspectorTest, EscapeOrAPressOutsideClosesAChoicePopoverWithoutAChoice)
{
    FitChoice fixture;
    QTest::mouseClick(fixture.button, Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(fixture.button->isPresented());
    QTest::keyClick(fixture.button->popover(), Qt::Key_Escape);
    fixture.settle();
    EXPECT_FALSE(fixture.button->isPresented());

    QTest::mouseClick(fixture.button, Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(fixture.button->isPresented());
    QTest::mouseClick(&fixture.window, Qt::LeftButton, Qt::NoModifier, QPoint(150, 700));
    fixture.settle();
    EXPECT_FALSE(fixture.button->isPresented());
    EXPECT_TRUE(fixture.chosen.empty());
}

TEST_F(InspectorTest, TheOrientationButtonShowsAutomaticAsPortraitAndNeverOffersIt)
{
    InspectorWindow fixture;
    std::vector<DeviceFrameOrientation> chosen;
    auto* button = new InspectorFrameOrientationPopoverButton(DeviceFrameOrientation::automatic,
        [&](DeviceFrameOrientation orientation) { chosen.push_back(orientation); }, fixture.services());
    fixture.show(*button);
    EXPECT_EQ(button->objectName(), "deviceFrameOrientation");
    EXPECT_EQ(button->valueLabel().text(), "Portrait");
    EXPECT_EQ(button->selectedRow(), std::nullopt);
    QTest::mouseClick(button, Qt::LeftButton);
    fixture.settle();
    const auto rows = button->rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->objectName(), "deviceFrameOrientation_portrait");
    EXPECT_EQ(rows[1]->objectName(), "deviceFrameOrientation_landscape");
    EXPECT_EQ(rows[1]->text(), "Landscape");
    QTest::mouseClick(rows[0], Qt::LeftButton);
    fixture.settle();
    EXPECT_EQ(chosen, (std::vector { DeviceFrameOrientation::portrait }));

    auto* look = new InspectorFrameLookPopoverButton(DeviceFrameLook::flat, [](DeviceFrameLook) {}, fixture.services());
    EXPECT_EQ(look->objectName(), "deviceFrameLook");
    EXPECT_EQ(look->accessibleName(), "Style");
    EXPECT_EQ(look->valueLabel().text(), "Flat");
    delete look;
}

TEST_F(SteppedInspectorTest, TheTrailingControlTurnsItsChevronWhileOpenAndTheOpenFillBeatsTheHoverFill)
{
    FitChoice fixture;
    auto& control = fixture.button->trailingControl();
    EXPECT_EQ(control.geometry().height(), 28);
    EXPECT_EQ(control.controlFill().alpha(), 0) << "clear at rest";
    EXPECT_EQ(control.chevronAngle(), 0);
    control.setHovering(true);
    driver.run(1000);
    ASSERT_FALSE(control.isMoving());
    const QColor hovered = control.controlFill();
    EXPECT_GT(hovered.alpha(), 0);
    QTest::mouseClick(fixture.button, Qt::LeftButton);
    driver.run(1000);
    ASSERT_FALSE(control.isMoving());
    EXPECT_TRUE(control.isPresented());
    EXPECT_DOUBLE_EQ(control.chevronAngle(), std::numbers::pi);
    EXPECT_NE(control.controlFill(), hovered) << "open wins over hover";
    const QColor open = control.controlFill();
    control.setHovering(false);
    driver.run(1000);
    ASSERT_FALSE(control.isMoving());
    EXPECT_EQ(control.controlFill(), open) << "hover does not count while open";

    // The look inside is not read out: the button speaks for it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(fixture.button);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Display");
    EXPECT_EQ(accessible->text(QAccessible::Value), "Fill");
    EXPECT_EQ(accessible->childCount(), 0);
}

// A colour well over content with a field and a swatch, made anew at each opening.
struct Well : InspectorWindow {
    InspectorColorPopoverButton* well = nullptr;
    int made = 0;

    Well()
    {
        well = new InspectorColorPopoverButton({ "deviceFrame.colorLabel", "borderColorPicker", "borderColorPopover" },
            [this] {
                ++made;
                auto* content = new QWidget;
                auto* column = new QVBoxLayout(content);
                column->addWidget(new QLineEdit);
                auto* swatch = new DeviceFrameSwatch({ 1, 0, 0, 1 }, false, [] {}, "Red", "wellSwatch");
                column->addWidget(swatch);
                content->setFixedSize(120, 90);
                return content;
            },
            services());
        show(*well);
    }
};

TEST_F(InspectorTest, AColourWellTogglesItsPopoverAndNothingInsideClosesIt)
{
    Well fixture;
    auto& well = *fixture.well;
    EXPECT_EQ(well.objectName(), "borderColorPicker");
    EXPECT_EQ(well.accessibleName(), "Color");
    EXPECT_EQ(well.trailingControl().content()->size(), QSize(22, 22));
    well.setFill({ std::numeric_limits<double>::quiet_NaN(), 2, 0.5, 7 });
    EXPECT_EQ(well.fill(), (RGBAColor { 0, 1, 0.5, 1 })) << "shown normalised";

    QTest::mouseClick(&well, Qt::LeftButton);
    fixture.settle();
    ASSERT_TRUE(well.isPresented());
    EXPECT_EQ(fixture.made, 1);
    QWidget* padded = well.popoverContent();
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(padded->objectName(), "borderColorPopover");
    EXPECT_EQ(padded->size(), QSize(120 + 24, 90 + 24)) << "the content at its ideal size, padded 12";
    EXPECT_EQ(well.content()->size(), QSize(120, 90));

    auto* swatch = padded->findChild<DeviceFrameSwatch*>("wellSwatch");
    ASSERT_NE(swatch, nullptr);
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, swatch->rect().center());
    QTest::mouseClick(padded->findChild<QLineEdit*>(), Qt::LeftButton);
    fixture.settle();
    EXPECT_TRUE(well.isPresented()) << "clicks inside keep it open";

    QTest::mouseClick(&well, Qt::LeftButton);
    fixture.settle();
    EXPECT_FALSE(well.isPresented()) << "a click on the open well closes it";
    QTest::mouseClick(&well, Qt::LeftButton);
    fixture.settle();
    EXPECT_TRUE(well.isPresented());
    EXPECT_EQ(fixture.made, 2) << "made anew";
}

TEST_F(SteppedInspectorTest, ASwatchIsItsDotAndRingGapCallsOnSelectAlsoWhenSelectedAndBrightensOnlyUnselected)
{
    InspectorWindow fixture;
    int selections = 0;
    auto* swatch = new DeviceFrameSwatch({ 0.2, 0.4, 0.6, 1 }, true, [&] { ++selections; }, "Blue", "deviceFrameColor_blue", 24, 3);
    fixture.show(*swatch);
    EXPECT_EQ(swatch->objectName(), "deviceFrameColor_blue");
    EXPECT_DOUBLE_EQ(swatch->side(), 30);
    EXPECT_EQ(swatch->sizeHint(), QSize(30, 30));
    EXPECT_EQ(swatch->accessibilityValue(), "Selected");
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, QPoint(15, 15));
    EXPECT_EQ(selections, 1) << "also when selected";
    QTest::mouseClick(swatch, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(selections, 1) << "the circle is the hit shape";

    QEnterEvent enter(QPointF(15, 15), QPointF(15, 15), swatch->mapToGlobal(QPointF(15, 15)));
    QApplication::sendEvent(swatch, &enter);
    fixture.settle();
    EXPECT_TRUE(swatch->isHovered());
    EXPECT_DOUBLE_EQ(swatch->edgeOpacityNow(), DeviceFrameSwatch::edgeOpacity) << "a selected swatch does not brighten";
    swatch->setSelected(false);
    EXPECT_EQ(swatch->accessibilityValue(), "Not selected");
    driver.run(1000);
    EXPECT_DOUBLE_EQ(swatch->edgeOpacityNow(), DeviceFrameSwatch::hoveredEdgeOpacity);

    swatch->setFocus(Qt::TabFocusReason);
    QTest::keyClick(swatch, Qt::Key_Space);
    QTest::keyClick(swatch, Qt::Key_Return);
    EXPECT_EQ(selections, 3);
}

TEST_F(InspectorTest, TheSwatchGridWrapsItemsBeyondItsColumnCount)
{
    InspectorWindow fixture;
    std::vector<QWidget*> swatches;
    for (int index = 0; index < 7; ++index)
        swatches.push_back(new DeviceFrameSwatch({ 1, 1, 1, 1 }, false, [] {}, "White", QString("swatch%1").arg(index)));
    auto* grid = new InspectorColorSwatchGrid(5, swatches);
    fixture.show(*grid);
    grid->adjustSize();
    fixture.settle();
    EXPECT_EQ(grid->columnCount(), 5);
    EXPECT_EQ(grid->width(), 182);
    EXPECT_EQ(swatches[1]->geometry().center().x() - swatches[0]->geometry().center().x(), 38);
    EXPECT_EQ(swatches[5]->geometry().center().x(), swatches[0]->geometry().center().x()) << "the sixth starts the second row";
    EXPECT_EQ(swatches[5]->y() - swatches[0]->geometry().bottom() - 1, 8);
}

}
