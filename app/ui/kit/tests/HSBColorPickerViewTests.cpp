#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientValueSlider.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/HSBColorPickerView.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/SBArea.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/ScreenColorSampler.h"
#include "app/ui/kit/DesignSystem/Components/DSButton.h"
#include "app/ui/kit/Utilities/EditorPendingInputCommitKey.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <vector>

namespace kestrovane::hsbColorPickerViewTests {
namespace {

// A host of a colour with a picker in its window: it records every write, and, when asked, gives the
// picker the editor's input channel.
struct Host {
    RGBAColor color;
    std::vector<RGBAColor> writes;
    EditorPendingInputCommit channel;
    QWidget window;
    QPointer<HSBColorPickerView> picker;
    QLineEdit* neighbour = nullptr;

    explicit Host(RGBAColor initial, bool withChannel = true)
        : color(initial)
    {
        if (withChannel)
            ViewEnvironment::set(window, editorPendingInputCommit, &channel);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(20, 20, 20, 20);
        picker = new HSBColorPickerView({ [this] { return color; },
                                            [this](RGBAColor written) {
                                                color = written;
                                                writes.push_back(written);
                                            } },
            "testPicker");
        picker->setFixedWidth(240);
        layout->addWidget(picker);
        neighbour = new QLineEdit;
        neighbour->setObjectName("neighbour");
        layout->addWidget(neighbour);
        test::showActive(window);
    }

    void changeFromOutside(RGBAColor next)
    {
        color = next;
        picker->refreshColor();
    }

    void type(const QString& text)
    {
        picker->hexField()->setFocus(Qt::MouseFocusReason);
        picker->hexField()->selectAll();
        QTest::keyClicks(picker->hexField(), text);
    }

    bool pending() const { return channel.hasPendingEdits().get(); }
    QString fieldText() const { return picker->hexField()->text(); }

    void press(QWidget& widget, QPointF at)
    {
        QMouseEvent pressEvent(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &pressEvent);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &release);
    }
    void pressSquare(double saturation, double brightness)
    {
        SBArea& area = *picker->saturationBrightnessArea();
        press(area, QPointF(saturation * area.width(), (1 - brightness) * area.height()));
    }
};

// A way of picking that answers at once with what the test gives it.
class AnsweringBackend final : public ScreenColorPickBackend {
public:
    explicit AnsweringBackend(ScreenColorPick answer, int* picks)
        : m_answer(answer)
        , m_picks(picks)
    {
    }
    void pick(QWidget*, Completion completion) override
    {
        ++*m_picks;
        completion(m_answer);
    }

private:
    ScreenColorPick m_answer;
    int* m_picks;
};

std::unique_ptr<ScreenColorSampler> samplerAnswering(ScreenColorPick answer, int* picks)
{
    std::vector<std::unique_ptr<ScreenColorPickBackend>> backends;
    backends.push_back(std::make_unique<AnsweringBackend>(answer, picks));
    return std::make_unique<ScreenColorSampler>(std::move(backends));
}

using HSBColorPickerViewTest = test::ValueControlTest;

const RGBAColor blueish = RGBAColor::fromHSB({ 0.6, 0.8, 0.9 }, 1);

TEST_F(HSBColorPickerViewTest, ThePickerStartsFromTheBoundColourAndNamesItsParts)
{
    Host host({ 0.5, 0.5, 0.5, 0.25 });
    EXPECT_EQ(host.picker->objectName(), "testPicker_root");
    EXPECT_EQ(host.picker->eyedropper()->objectName(), "testPicker_eyedrop");
    EXPECT_EQ(host.picker->hexField()->objectName(), "testPicker_hex");
    EXPECT_EQ(host.picker->eyedropper()->accessibleName(), "Pick Color from Screen");
    EXPECT_EQ(host.picker->eyedropper()->toolTip(), "Pick Color from Screen");
    EXPECT_EQ(host.picker->hexField()->placeholderText(), "#RRGGBB");
    EXPECT_EQ(host.fieldText(), "#808080");
    EXPECT_EQ(host.picker->hue(), 0);
    EXPECT_EQ(host.picker->saturation(), 0);
    EXPECT_EQ(host.picker->brightness(), 0.5);
    EXPECT_EQ(host.picker->saturationBrightnessArea()->height(), 150);
    EXPECT_EQ(host.picker->hueSlider()->height(), 16);
    EXPECT_EQ(host.picker->hexField()->parentWidget()->height(), 32);
    EXPECT_TRUE(host.writes.empty()) << "showing writes nothing";
}

TEST_F(HSBColorPickerViewTest, DraggingToNoSaturationAndBackKeepsTheHue)
{
    Host host(blueish);
    host.pressSquare(0, 0.9);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.color.r, host.color.g) << "grey";
    EXPECT_DOUBLE_EQ(host.picker->hue(), 0.6);
    host.pressSquare(1, 0.9);
    EXPECT_NEAR(host.color.hsb().hue, 0.6, 1e-9);
    EXPECT_EQ(host.writes.size(), 2u);
    EXPECT_EQ(host.color.a, 1);
}

TEST_F(HSBColorPickerViewTest, AnOutsideGreyKeepsTheHueBlackKeepsTheSaturationTooAndAColourMovesAllThree)
{
    Host host(blueish);
    host.changeFromOutside({ 0.3, 0.3, 0.3, 1 });
    EXPECT_DOUBLE_EQ(host.picker->hue(), 0.6);
    EXPECT_EQ(host.picker->saturation(), 0);
    EXPECT_DOUBLE_EQ(host.picker->brightness(), 0.3);
    host.changeFromOutside(blueish);
    host.changeFromOutside({ 0, 0, 0, 1 });
    EXPECT_DOUBLE_EQ(host.picker->hue(), 0.6);
    EXPECT_DOUBLE_EQ(host.picker->saturation(), 0.8);
    EXPECT_EQ(host.picker->brightness(), 0);
    host.changeFromOutside({ 0, 1, 0, 1 });
    EXPECT_DOUBLE_EQ(host.picker->hue(), 1.0 / 3);
    EXPECT_EQ(host.picker->saturation(), 1);
    EXPECT_EQ(host.picker->brightness(), 1);
    EXPECT_EQ(host.fieldText(), "#00FF00");
    EXPECT_TRUE(host.writes.empty()) << "outside changes are not written back";
}

TEST_F(HSBColorPickerViewTest, CommittingMidGreySetsHueAndSaturationToNothing)
{
    Host host(blueish);
    host.type("808080");
    EXPECT_TRUE(host.pending());
    QTest::keyClick(host.picker->hexField(), Qt::Key_Return);
    ASSERT_EQ(host.writes, (std::vector { RGBAColor { 128 / 255.0, 128 / 255.0, 128 / 255.0, 1 } }));
    EXPECT_EQ(host.picker->hue(), 0);
    EXPECT_EQ(host.picker->saturation(), 0);
    EXPECT_DOUBLE_EQ(host.picker->brightness(), 128 / 255.0);
    EXPECT_EQ(host.fieldText(), "#808080");
    EXPECT_FALSE(host.pending());
}

TEST_F(HSBColorPickerViewTest, ABoundAlphaSurvivesAnUnchangedHexEntryAndTheFirstDragMakesItOpaque)
{
    const RGBAColor translucent { 1, 0, 0, 0.5 };
    Host host(translucent);
    host.type("#ff0000");
    EXPECT_TRUE(host.pending()) << "lower case differs from the shown form";
    QTest::keyClick(host.picker->hexField(), Qt::Key_Return);
    EXPECT_TRUE(host.writes.empty());
    EXPECT_EQ(host.color, translucent);
    EXPECT_EQ(host.fieldText(), "#FF0000");
    EXPECT_FALSE(host.pending());
    host.pressSquare(1, 1);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.color, (RGBAColor { 1, 0, 0, 1 }));
}

TEST_F(HSBColorPickerViewTest, TheHueSlidersTrailingEndGivesTheRedOfTheLeadingEnd)
{
    Host host({ 0, 0, 1, 1 });
    GradientValueSlider& slider = *host.picker->hueSlider();
    host.press(slider, QPointF(slider.width() - 1, 8));
    EXPECT_EQ(host.picker->hue(), 1);
    EXPECT_EQ(host.color, (RGBAColor { 1, 0, 0, 1 }));
    EXPECT_EQ(host.fieldText(), "#FF0000");
}

TEST_F(HSBColorPickerViewTest, TypedTextIsMarkedOnlyWhileItDiffersAndAnOutsideChangeDropsIt)
{
    Host host({ 1, 0.5, 0, 1 });
    host.type("#FF8000");
    EXPECT_FALSE(host.pending()) << "the bound colour's own form";
    host.type("#12");
    EXPECT_TRUE(host.pending());
    host.changeFromOutside({ 0, 0, 1, 1 });
    EXPECT_FALSE(host.pending());
    EXPECT_EQ(host.fieldText(), "#0000FF");
    EXPECT_EQ(host.picker->hexDraft().source, std::nullopt);
    QTest::keyClick(host.picker->hexField(), Qt::Key_Return);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(HSBColorPickerViewTest, TheHexFieldCommitsOnReturnOnMovingFocusOnARequestAndOnHidingButNotOnDeactivation)
{
    Host host(blueish);
    host.type("ff8800");
    QTest::keyClick(host.picker->hexField(), Qt::Key_Return);
    ASSERT_EQ(host.writes.size(), 1u);
    EXPECT_EQ(host.fieldText(), "#FF8800");

    host.type("112233");
    QFocusEvent deactivation(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(host.picker->hexField(), &deactivation);
    EXPECT_EQ(host.writes.size(), 1u) << "a window going inactive keeps the typing";
    EXPECT_TRUE(host.pending());
    host.neighbour->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(host.writes.size(), 2u) << "Tab away commits";
    EXPECT_EQ(host.color.hexString(), "#112233");
    EXPECT_FALSE(host.pending());

    host.type("445566");
    host.channel.requestCommit();
    ASSERT_EQ(host.writes.size(), 3u);
    EXPECT_EQ(host.color.hexString(), "#445566");
    EXPECT_FALSE(host.pending());

    host.type("778899");
    host.picker->hide();
    ASSERT_EQ(host.writes.size(), 4u);
    EXPECT_EQ(host.color.hexString(), "#778899");
    EXPECT_FALSE(host.pending());
}

TEST_F(HSBColorPickerViewTest, APickerDeletedWhileTypingCommitsAndLeavesNoMark)
{
    Host host(blueish);
    host.type("abcdef");
    ASSERT_TRUE(host.pending());
    delete host.picker;
    EXPECT_EQ(host.color.hexString(), "#ABCDEF");
    EXPECT_FALSE(host.pending());
}

TEST_F(HSBColorPickerViewTest, WithoutAChannelThePickerMarksNothingAndStillCommits)
{
    Host host(blueish, false);
    host.type("00ff00");
    host.channel.requestCommit();
    EXPECT_TRUE(host.writes.empty()) << "it listens to no channel";
    EXPECT_FALSE(host.pending());
    QTest::keyClick(host.picker->hexField(), Qt::Key_Return);
    EXPECT_EQ(host.color, (RGBAColor { 0, 1, 0, 1 }));
}

TEST_F(HSBColorPickerViewTest, ASampledColourIsClampedAndAppliedAndACancelChangesNothing)
{
    Host host(blueish);
    int picks = 0;
    host.picker->setScreenColorSampler(samplerAnswering({ ScreenColorPick::Outcome::cancelled, {} }, &picks));
    QTest::mouseClick(host.picker->eyedropper(), Qt::LeftButton);
    EXPECT_EQ(picks, 1);
    EXPECT_TRUE(host.writes.empty());
    host.picker->setScreenColorSampler(
        samplerAnswering({ ScreenColorPick::Outcome::picked, { 1.0000001, -0.2, std::numeric_limits<double>::quiet_NaN(), 1 } }, &picks));
    host.picker->sampleColorFromScreen();
    ASSERT_EQ(host.writes, (std::vector { RGBAColor { 1, 0, 0, 1 } }));
    EXPECT_EQ(host.picker->hue(), 0);
    EXPECT_EQ(host.picker->saturation(), 1);
    EXPECT_EQ(host.fieldText(), "#FF0000");
}

TEST_F(HSBColorPickerViewTest, AnOverrideInTheEnvironmentRunsAloneInPlaceOfTheSampler)
{
    Host host(blueish);
    int overrides = 0;
    ScreenColorSamplingOverride override = [&overrides] { ++overrides; };
    ViewEnvironment::set(host.window, screenColorSamplingOverride, &override);
    int picks = 0;
    host.picker->setScreenColorSampler(samplerAnswering({ ScreenColorPick::Outcome::picked, { 1, 1, 1, 1 } }, &picks));
    QTest::mouseClick(host.picker->eyedropper(), Qt::LeftButton);
    EXPECT_EQ(overrides, 1);
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(host.writes.empty());
}

TEST_F(HSBColorPickerViewTest, ABoundColourWithNaNOrOutOfRangeComponentsIsShownNormalisedAndNeverWrittenBack)
{
    Host host({ std::numeric_limits<double>::quiet_NaN(), 2, -1, std::numeric_limits<double>::infinity() });
    EXPECT_EQ(host.fieldText(), "#00FF00");
    host.picker->refreshColor();
    host.picker->refreshColor();
    EXPECT_TRUE(host.writes.empty());
    host.type("12");
    host.picker->refreshColor();
    EXPECT_EQ(host.fieldText(), "12") << "an unchanged NaN colour is no change";
    QTest::keyClick(host.picker->hexField(), Qt::Key_Return);
    EXPECT_TRUE(host.writes.empty());
    host.picker->grab();
}

TEST_F(HSBColorPickerViewTest, ScreenshotsAtASaturatedColourAGreyAndBlack)
{
    for (const auto& [name, color] : std::vector<std::pair<std::string, RGBAColor>> {
             { "hsb-picker-saturated", { 0.93, 0.36, 0.31, 1 } }, { "hsb-picker-grey", { 0.5, 0.5, 0.5, 1 } }, { "hsb-picker-black", { 0, 0, 0, 1 } } }) {
        Host host(color);
        const QImage image = host.picker->grab().toImage();
        test::saveScreenshot(image, name);
        // The square's top-right corner shows the hue (red for the grey and black), its bottom edge black.
        const QImage square = host.picker->saturationBrightnessArea()->grab().toImage();
        const QColor nearTopRight = square.pixelColor(square.width() - 8, 6);
        EXPECT_GT(nearTopRight.red(), 200) << name;
        const QColor bottom = square.pixelColor(square.width() / 3, square.height() - 2);
        EXPECT_LT(bottom.red() + bottom.green() + bottom.blue(), 40) << name;
    }
}

}
}
