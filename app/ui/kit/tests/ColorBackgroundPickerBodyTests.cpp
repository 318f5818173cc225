#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundPickerBody.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientAngleChip.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientDualColorPickerContent.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/SBArea.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegment.h"
#include "app/ui/kit/DesignSystem/Components/Liquid/LiquidSegmentedControl.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

namespace kestrovane::colorBackgroundPickerBodyTests {
namespace {

// A host of a canvas background: the solid colour, the gradient and its angle, and the mode, with a
// log of every write in the order it came.
struct Host {
    RGBAColor solid { 0.2, 0.4, 0.6, 1 };
    std::vector<RGBAColor> gradient { { 1, 0, 0, 1 }, { 0, 0, 1, 1 } };
    double angle = 90;
    CanvasBackgroundMode mode;
    std::vector<std::string> log;
    std::vector<bool> angleEdits;
    QWidget window;
    std::unique_ptr<ColorBackgroundPickerBody> body;

    explicit Host(CanvasBackgroundMode initial, ColorBackgroundPickerMode opening, bool withAngle = true)
        : mode(initial)
    {
        new QVBoxLayout(&window);
        open(opening, withAngle);
        test::showActive(window);
    }

    void open(ColorBackgroundPickerMode opening, bool withAngle = true)
    {
        std::optional<LiquidBinding<double>> angleBinding;
        if (withAngle) {
            angleBinding = LiquidBinding<double> { [this] { return angle; },
                [this](double value) {
                    angle = value;
                    log.push_back("angle");
                } };
        }
        body = std::make_unique<ColorBackgroundPickerBody>(LiquidBinding<RGBAColor> { [this] { return solid; },
                                                               [this](RGBAColor color) {
                                                                   solid = color;
                                                                   log.push_back("solid");
                                                               } },
            LiquidBinding<std::vector<RGBAColor>> { [this] { return gradient; },
                [this](std::vector<RGBAColor> colors) {
                    gradient = std::move(colors);
                    log.push_back("gradient");
                } },
            LiquidBinding<CanvasBackgroundMode> { [this] { return mode; },
                [this](CanvasBackgroundMode written) {
                    mode = written;
                    log.push_back(std::string("mode ") + std::string(rawValue(written)));
                } },
            opening, angleBinding, [this](bool editing) { angleEdits.push_back(editing); });
        window.layout()->addWidget(body.get());
        body->show();
    }

    void choose(const char* segment)
    {
        for (auto* candidate : body->modeSwitch()->segments()) {
            if (candidate->objectName() == segment)
                QTest::mouseClick(candidate, Qt::LeftButton);
        }
        // What was given to deleteLater goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void pressSquare(HSBColorPickerView& picker, double saturation, double brightness)
    {
        SBArea& area = *picker.saturationBrightnessArea();
        const QPointF at(saturation * area.width(), (1 - brightness) * area.height());
        QMouseEvent press(QEvent::MouseButtonPress, at, area.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, area.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &release);
    }
};

using ColorBackgroundPickerBodyTest = test::ValueControlTest;

TEST(ColorBackgroundPickerMode, OneTableOfRawValuesReadsBothWays)
{
    EXPECT_EQ(rawValue(ColorBackgroundPickerMode::solid), "solid");
    EXPECT_EQ(rawValue(ColorBackgroundPickerMode::gradient), "gradient");
    EXPECT_EQ(enumFromRawValue<ColorBackgroundPickerMode>("gradient"), ColorBackgroundPickerMode::gradient);
    EXPECT_EQ(enumFromRawValue<ColorBackgroundPickerMode>("mesh"), std::nullopt);
}

TEST_F(ColorBackgroundPickerBodyTest, SwitchingModesAndBackWritesNothingAndTheSelectedSegmentDoesNothing)
{
    Host host(CanvasBackgroundMode::solid, ColorBackgroundPickerMode::solid);
    EXPECT_EQ(host.body->width(), 260);
    ASSERT_NE(host.body->solidEditor(), nullptr);
    EXPECT_EQ(host.body->solidEditor()->objectName(), "hsbColorPicker_root");
    const QPointer<HSBColorPickerView> solidEditor = host.body->solidEditor();
    host.choose("colorPickerMode_solid");
    EXPECT_EQ(host.body->solidEditor(), solidEditor.data()) << "the selected segment changes nothing";
    host.choose("colorPickerMode_gradient");
    EXPECT_EQ(host.body->pickerMode(), ColorBackgroundPickerMode::gradient);
    ASSERT_NE(host.body->gradientEditor(), nullptr);
    EXPECT_EQ(host.body->solidEditor(), nullptr);
    EXPECT_TRUE(solidEditor.isNull()) << "the solid editor went at once";
    host.choose("colorPickerMode_solid");
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(host.mode, CanvasBackgroundMode::solid);
}

TEST_F(ColorBackgroundPickerBodyTest, ASolidEditOverAGradientWritesTheColourThenTheModeAndLeavesTheGradient)
{
    Host host(CanvasBackgroundMode::gradient, ColorBackgroundPickerMode::solid);
    const auto gradient = host.gradient;
    host.pressSquare(*host.body->solidEditor(), 1, 1);
    EXPECT_EQ(host.log, (std::vector<std::string> { "solid", "mode solid" }));
    EXPECT_EQ(host.gradient, gradient);
    EXPECT_EQ(host.mode, CanvasBackgroundMode::solid);
}

TEST_F(ColorBackgroundPickerBodyTest, AGradientColourOrAngleEditWritesTheValueThenTheGradientMode)
{
    Host host(CanvasBackgroundMode::preset, ColorBackgroundPickerMode::gradient);
    GradientDualColorPickerContent& editor = *host.body->gradientEditor();
    host.pressSquare(*editor.stopPicker(), 0.5, 1);
    EXPECT_EQ(host.log, (std::vector<std::string> { "gradient", "mode gradient" }));
    host.log.clear();
    QLineEdit& field = *editor.angleChip()->field();
    field.setFocus(Qt::MouseFocusReason);
    field.selectAll();
    QTest::keyClicks(&field, "30");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(host.log, (std::vector<std::string> { "angle", "mode gradient" }));
    EXPECT_EQ(host.angleEdits, (std::vector { true, false }));
    EXPECT_EQ(host.angle, 30);
}

TEST_F(ColorBackgroundPickerBodyTest, AnAngleTypedWhenTheEditorIsSwitchedAwayIsCommitted)
{
    Host host(CanvasBackgroundMode::solid, ColorBackgroundPickerMode::gradient);
    QLineEdit& field = *host.body->gradientEditor()->angleChip()->field();
    field.setFocus(Qt::MouseFocusReason);
    field.selectAll();
    QTest::keyClicks(&field, "120");
    host.body->setPickerMode(ColorBackgroundPickerMode::solid);
    EXPECT_EQ(host.angle, 120);
    EXPECT_EQ(host.log, (std::vector<std::string> { "angle", "mode gradient" }));
}

TEST_F(ColorBackgroundPickerBodyTest, WithoutAnAngleTheGradientEditorHasNoChip)
{
    Host host(CanvasBackgroundMode::solid, ColorBackgroundPickerMode::gradient, false);
    EXPECT_EQ(host.body->gradientEditor()->angleChip(), nullptr);
}

TEST_F(ColorBackgroundPickerBodyTest, ANewBodyOpensOnItsInitialModeAgainAndScreenshotsOfBothModes)
{
    Host host(CanvasBackgroundMode::gradient, ColorBackgroundPickerMode::solid);
    host.window.resize(300, 420);
    test::saveScreenshot(host.body->grab().toImage(), "color-background-picker-solid");
    host.choose("colorPickerMode_gradient");
    driver.run(400);
    test::saveScreenshot(host.body->grab().toImage(), "color-background-picker-gradient");
    host.body.reset();
    host.open(ColorBackgroundPickerMode::solid);
    EXPECT_EQ(host.body->pickerMode(), ColorBackgroundPickerMode::solid);
    EXPECT_NE(host.body->solidEditor(), nullptr);
    EXPECT_TRUE(host.log.empty());
}

}
}
