#include "app/ui/kit/DesignSystem/Components/ColorPicker/ColorBackgroundModeTab.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientAngleChip.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientDualColorPickerContent.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientPreview.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/SBArea.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace kestrovane::gradientDualColorPickerContentTests {
namespace {

constexpr RGBAColor black { 0, 0, 0, 1 };
constexpr RGBAColor red { 1, 0, 0, 1 };
constexpr RGBAColor blue { 0, 0, 1, 1 };
constexpr RGBAColor green { 0, 1, 0, 1 };

TEST(GradientStops, OnlyTheFirstTwoColoursAreStopsAndAShortListGetsBlackOrTwoElements)
{
    using Colors = std::vector<RGBAColor>;
    struct Case {
        const char* name;
        Colors colors;
        RGBAColor start;
        RGBAColor end;
        Colors afterStartEdit;
        Colors afterEndEdit;
    };
    const std::vector<Case> cases {
        { "empty", {}, black, black, { green, green }, { black, green } },
        { "one colour", { red }, red, black, { green, green }, { red, green } },
        { "two", { red, blue }, red, blue, { green, blue }, { red, green } },
        { "three keep the third", { red, blue, black }, red, blue, { green, blue, black }, { red, green, black } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(GradientStops::start(testCase.colors), testCase.start);
        EXPECT_EQ(GradientStops::end(testCase.colors), testCase.end);
        EXPECT_EQ(GradientStops::withStart(testCase.colors, green), testCase.afterStartEdit);
        EXPECT_EQ(GradientStops::withEnd(testCase.colors, green), testCase.afterEndEdit);
    }
}

TEST(GradientPreviewRules, ZeroDegreesRunsUpNinetyToTheRightAndNoAngleReadsAsNinety)
{
    struct Case {
        std::optional<double> angle;
        QPointF start;
        QPointF end;
    };
    for (const auto& testCase : std::vector<Case> { { 0, { 0.5, 1 }, { 0.5, 0 } }, { 90, { 0, 0.5 }, { 1, 0.5 } }, { 180, { 0.5, 0 }, { 0.5, 1 } },
             { 270, { 1, 0.5 }, { 0, 0.5 } }, { std::nullopt, { 0, 0.5 }, { 1, 0.5 } } }) {
        SCOPED_TRACE(testCase.angle.value_or(-1));
        const auto endpoints = GradientPreviewRules::endpoints(testCase.angle);
        EXPECT_NEAR(endpoints.start.x(), testCase.start.x(), 1e-12);
        EXPECT_NEAR(endpoints.start.y(), testCase.start.y(), 1e-12);
        EXPECT_NEAR(endpoints.end.x(), testCase.end.x(), 1e-12);
        EXPECT_NEAR(endpoints.end.y(), testCase.end.y(), 1e-12);
    }
}

// A host of gradient colours and an angle with the editor in its window; it counts its writes.
struct Host {
    std::vector<RGBAColor> colors;
    double angle = 90;
    int colorWrites = 0;
    std::vector<bool> angleEdits;
    QWidget window;
    QPointer<GradientDualColorPickerContent> content;

    explicit Host(std::vector<RGBAColor> initial, bool withAngle = true)
        : colors(std::move(initial))
    {
        auto* layout = new QVBoxLayout(&window);
        std::optional<LiquidBinding<double>> angleBinding;
        if (withAngle)
            angleBinding = LiquidBinding<double> { [this] { return angle; }, [this](double value) { angle = value; } };
        content = new GradientDualColorPickerContent({ [this] { return colors; },
                                                         [this](std::vector<RGBAColor> written) {
                                                             colors = std::move(written);
                                                             ++colorWrites;
                                                         } },
            angleBinding, [this](bool editing) { angleEdits.push_back(editing); });
        content->setFixedWidth(232);
        layout->addWidget(content);
        test::showActive(window);
    }

    void pressSquare(double saturation, double brightness)
    {
        SBArea& area = *content->stopPicker()->saturationBrightnessArea();
        const QPointF at(saturation * area.width(), (1 - brightness) * area.height());
        QMouseEvent press(QEvent::MouseButtonPress, at, area.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, area.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&area, &release);
    }
    // What was given to deleteLater goes.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

using GradientDualColorPickerContentTest = test::ValueControlTest;

TEST_F(GradientDualColorPickerContentTest, EachStopEditIsOneWriteOfTheWholeListAndSwitchingStopsWritesNothing)
{
    Host host({ red, blue, black });
    EXPECT_EQ(host.content->stopPicker()->hexField()->text(), "#FF0000");
    EXPECT_EQ(host.content->stopPicker()->objectName(), "hsbColorPicker_root");
    host.pressSquare(1, 0.5);
    EXPECT_EQ(host.colorWrites, 1);
    EXPECT_EQ(host.colors.size(), 3u);
    EXPECT_EQ(host.colors[1], blue);
    EXPECT_EQ(host.colors[2], black);
    EXPECT_EQ(host.colors[0].hexString(), "#800000");

    const QPointer<HSBColorPickerView> startPicker = host.content->stopPicker();
    QTest::mouseClick(host.content->endTab(), Qt::LeftButton);
    EXPECT_TRUE(host.content->isEditingEnd());
    EXPECT_TRUE(host.content->endTab()->isSelected());
    EXPECT_FALSE(host.content->startTab()->isSelected());
    EXPECT_EQ(host.colorWrites, 1) << "switching writes nothing";
    ASSERT_NE(host.content->stopPicker(), startPicker.data()) << "a fresh picker";
    EXPECT_EQ(host.content->stopPicker()->hexField()->text(), "#0000FF");
    EXPECT_DOUBLE_EQ(host.content->stopPicker()->hue(), 2.0 / 3);
    host.settle();
    EXPECT_TRUE(startPicker.isNull()) << "the start stop's picker is gone";
    host.pressSquare(1, 1);
    EXPECT_EQ(host.colorWrites, 1) << "the square's corner gives the stop's own colour again: nothing to write";
    host.pressSquare(0, 1);
    EXPECT_EQ(host.colorWrites, 2);
    EXPECT_EQ(host.colors[1], (RGBAColor { 1, 1, 1, 1 }));
    EXPECT_EQ(host.colors[2], black);
}

TEST_F(GradientDualColorPickerContentTest, AShortListShowsBlackAndAnEditMakesTwoStops)
{
    Host host({ red });
    QTest::mouseClick(host.content->endTab(), Qt::LeftButton);
    EXPECT_EQ(host.content->stopPicker()->hexField()->text(), "#000000");
    host.pressSquare(1, 1);
    EXPECT_EQ(host.colors.size(), 2u);
    EXPECT_EQ(host.colors[0], red);

    Host empty({});
    EXPECT_EQ(empty.content->stopPicker()->hexField()->text(), "#000000");
    empty.pressSquare(0, 1);
    EXPECT_EQ(empty.colors, (std::vector { RGBAColor { 1, 1, 1, 1 }, RGBAColor { 1, 1, 1, 1 } }));
}

TEST_F(GradientDualColorPickerContentTest, ThePreviewRunsAsTheAngleSaysWithTheChipOnlyWhenThereIsAnAngle)
{
    struct Case {
        double angle;
        QPoint redSide;
        QPoint blueSide;
    };
    Host host({ red, blue });
    ASSERT_NE(host.content->angleChip(), nullptr);
    EXPECT_EQ(host.content->angleChip()->objectName(), "inspectorDesign_gradientAngle");
    EXPECT_EQ(host.content->preview()->height(), 32);
    const int width = host.content->preview()->width();
    const QRect chip = host.content->angleChip()->geometry();
    EXPECT_EQ(chip.top(), 5);
    EXPECT_EQ(chip.right() + 1, width - 5);
    for (const auto& testCase : std::vector<Case> { { 0, { 20, 30 }, { 20, 2 } }, { 90, { 4, 16 }, { width - 4, 16 } }, { 180, { 20, 2 }, { 20, 30 } },
             { 270, { width - 4, 16 }, { 4, 16 } } }) {
        SCOPED_TRACE(testCase.angle);
        host.angle = testCase.angle;
        host.content->refresh();
        EXPECT_EQ(host.content->angleChip()->field()->text().toStdString(), std::to_string(int(testCase.angle)));
        host.content->angleChip()->hide();
        const QImage image = host.content->preview()->grab().toImage();
        host.content->angleChip()->show();
        const QColor redSide = image.pixelColor(testCase.redSide);
        const QColor blueSide = image.pixelColor(testCase.blueSide);
        EXPECT_GT(redSide.red(), redSide.blue());
        EXPECT_GT(blueSide.blue(), blueSide.red());
    }

    Host noAngle({ red, blue }, false);
    EXPECT_EQ(noAngle.content->angleChip(), nullptr);
    EXPECT_TRUE(noAngle.content->preview()->findChildren<GradientAngleChip*>().isEmpty());
    const QImage image = noAngle.content->preview()->grab().toImage();
    EXPECT_GT(image.pixelColor(4, 16).red(), image.pixelColor(4, 16).blue()) << "left to right";
    EXPECT_GT(image.pixelColor(image.width() - 4, 16).blue(), image.pixelColor(image.width() - 4, 16).red());
}

TEST_F(GradientDualColorPickerContentTest, AnAngleTypedIntoTheChipIsWrittenBetweenTheBrackets)
{
    Host host({ red, blue });
    QLineEdit& field = *host.content->angleChip()->field();
    field.setFocus(Qt::MouseFocusReason);
    field.selectAll();
    QTest::keyClicks(&field, "-45");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(host.angle, 315);
    EXPECT_EQ(host.angleEdits, (std::vector { true, false }));
    EXPECT_EQ(field.text(), "315");
    EXPECT_EQ(host.colorWrites, 0) << "colour edits never bracket and angle edits never write colours";
}

TEST_F(GradientDualColorPickerContentTest, ListsWithNaNComponentsAreDrawnNormalisedAndComparedExactly)
{
    Host host({ { test::notANumber, 2, -1, test::notANumber }, { test::infinity, 0.5, 0.5, 1 } });
    EXPECT_EQ(host.content->stopPicker()->hexField()->text(), "#00FF00");
    host.content->refresh();
    host.content->refresh();
    EXPECT_EQ(host.colorWrites, 0);
    host.content->preview()->grab();
}

}
}
