#include "app/editor/core/EditorPendingInputCommit.h"
#include "app/ui/kit/DesignSystem/Components/ColorPicker/GradientAngleChip.h"
#include "app/ui/kit/Utilities/EditorPendingInputCommitKey.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "tests/support/NonFiniteNumbers.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::gradientAngleChipTests {
namespace {

TEST(GradientAngleRules, ATypedAngleIsOneWholeDecimalNumberWithinSpacesAndTabs)
{
    struct Case {
        const char* typed;
        std::optional<double> expected;
    };
    const std::vector<Case> cases {
        { "45", 45 },
        { "  30\t", 30 },
        { "-90", -90 },
        { "+12.5", 12.5 },
        { "1e2", 100 },
        { "2.5E-1", 0.25 },
        { ".5", 0.5 },
        { "30,5", std::nullopt },
        { "45°", std::nullopt },
        { "abc", std::nullopt },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "30\n", std::nullopt },
        { "\n30", std::nullopt },
        { "0x10", std::nullopt },
        { "inf", std::nullopt },
        { "-infinity", std::nullopt },
        { "nan", std::nullopt },
        { "1e400", std::nullopt },
        { "--5", std::nullopt },
        { "+-5", std::nullopt },
        { "- 5", std::nullopt },
        { "4 5", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.typed);
        EXPECT_EQ(GradientAngleRules::parse(testCase.typed), testCase.expected);
    }
}

TEST(GradientAngleRules, WrappingLandsInAFullTurnFromEitherSide)
{
    struct Case {
        double degrees;
        double expected;
    };
    for (const auto& testCase : std::vector<Case> { { 370, 10 }, { -90, 270 }, { 720, 0 }, { 0, 0 }, { 359.5, 359.5 }, { -360, 0 }, { -1e-20, 0 },
             { -0.0, 0 }, { 1e300, std::fmod(1e300, 360) } }) {
        SCOPED_TRACE(testCase.degrees);
        const double wrapped = GradientAngleRules::wrap(testCase.degrees);
        EXPECT_EQ(wrapped, testCase.expected);
        EXPECT_GE(wrapped, 0);
        EXPECT_LT(wrapped, 360);
        EXPECT_FALSE(std::signbit(wrapped));
    }
}

TEST(GradientAngleRules, TheShownAngleIsRoundedHalfAwayFromZeroAndAnyDoubleCanBeShown)
{
    EXPECT_EQ(GradientAngleRules::degreeText(44.5), "45");
    EXPECT_EQ(GradientAngleRules::degreeText(-0.5), "-1");
    EXPECT_EQ(GradientAngleRules::degreeText(359.6), "360");
    EXPECT_EQ(GradientAngleRules::degreeText(90), "90");
    EXPECT_EQ(GradientAngleRules::degreeText(1e20), "100000000000000000000");
    EXPECT_EQ(GradientAngleRules::degreeText(test::infinity), "inf");
    EXPECT_EQ(GradientAngleRules::degreeText(test::notANumber), "nan");
}

// A host of an angle with the chip in its window: it records every write and every edit bracket.
struct Host {
    double angle;
    std::vector<std::string> events;
    EditorPendingInputCommit channel;
    QWidget window;
    QPointer<GradientAngleChip> chip;
    QLineEdit* neighbour = nullptr;

    explicit Host(double initial, bool withChannel = true, bool withCallback = true)
        : angle(initial)
    {
        if (withChannel)
            ViewEnvironment::set(window, editorPendingInputCommit, &channel);
        auto* layout = new QVBoxLayout(&window);
        std::function<void(bool)> callback;
        if (withCallback)
            callback = [this](bool editing) { events.push_back(editing ? "begin" : "end"); };
        chip = new GradientAngleChip({ [this] { return angle; },
                                         [this](double written) {
                                             angle = written;
                                             events.push_back("write " + std::to_string(int(written)));
                                         } },
            callback);
        layout->addWidget(chip, 0, Qt::AlignLeft);
        neighbour = new QLineEdit;
        layout->addWidget(neighbour);
        test::showActive(window);
    }

    void type(const QString& text)
    {
        chip->field()->setFocus(Qt::MouseFocusReason);
        chip->field()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(chip->field(), Qt::Key_Backspace);
        else
            QTest::keyClicks(chip->field(), text);
    }
    void submit() { QTest::keyClick(chip->field(), Qt::Key_Return); }
    bool pending() const { return channel.hasPendingEdits().get(); }
    QString shown() const { return chip->field()->text(); }
};

using GradientAngleChipTest = test::ValueControlTest;

TEST_F(GradientAngleChipTest, ATypedAngleIsWrittenOnceBetweenTheEditBracketsOnlyWhenItNamesANewAngle)
{
    struct Case {
        const char* name;
        QString typed;
        std::vector<std::string> events;
        QString shownAfterwards;
    };
    const std::vector<Case> cases {
        { "a new angle", "45", { "begin", "write 45", "end" }, "45" },
        { "within spaces", " 30 ", { "begin", "write 30", "end" }, "30" },
        { "beyond a full turn", "370", { "begin", "write 10", "end" }, "10" },
        { "below zero", "-90", { "begin", "write 270", "end" }, "270" },
        { "a whole turn", "720", { "begin", "write 0", "end" }, "0" },
        { "the angle it has", "90", {}, "90" },
        { "the angle it has, a turn on", "450", {}, "90" },
        { "with the degree sign", "45°", {}, "90" },
        { "letters", "abc", {}, "90" },
        { "a comma", "30,5", {}, "90" },
        { "nothing", "", {}, "90" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Host host(90);
        host.type(testCase.typed);
        host.submit();
        EXPECT_EQ(host.events, testCase.events);
        EXPECT_EQ(host.shown(), testCase.shownAfterwards);
        EXPECT_FALSE(host.pending());
        EXPECT_FALSE(host.chip->field()->hasFocus()) << "Return ends the typing";
    }
}

TEST_F(GradientAngleChipTest, TypingMarksPendingWhileTheTextDiffersAndAnOutsideChangeDropsIt)
{
    Host host(90);
    EXPECT_EQ(host.shown(), "90");
    host.type("9");
    EXPECT_TRUE(host.pending());
    host.type("90");
    EXPECT_FALSE(host.pending()) << "the text shown before";
    host.type("12");
    host.angle = 200;
    host.chip->refreshAngle();
    EXPECT_EQ(host.shown(), "200");
    EXPECT_FALSE(host.pending());
    host.submit();
    EXPECT_TRUE(host.events.empty()) << "the typed text went with the change";
}

TEST_F(GradientAngleChipTest, TextTypedAgainstAnAngleChangedSinceIsDropped)
{
    Host host(90);
    host.type("45");
    host.angle = 100;
    host.chip->commit();
    EXPECT_EQ(host.angle, 100);
    EXPECT_EQ(host.shown(), "100");
    EXPECT_TRUE(host.events.empty());
}

TEST_F(GradientAngleChipTest, FocusLossWithinTheWindowTheCommitRequestHidingAndDestructionCommit)
{
    Host host(90);
    host.type("10");
    QFocusEvent deactivation(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(host.chip->field(), &deactivation);
    EXPECT_TRUE(host.events.empty()) << "a window going inactive keeps the typing";
    host.neighbour->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(host.angle, 10);

    host.type("20");
    host.channel.requestCommit();
    EXPECT_EQ(host.angle, 20);
    EXPECT_FALSE(host.pending());

    host.type("30");
    host.chip->hide();
    EXPECT_EQ(host.angle, 30) << "the popover closing";
    EXPECT_FALSE(host.pending());

    host.chip->show();
    host.type("40");
    delete host.chip;
    EXPECT_EQ(host.angle, 40);
    EXPECT_FALSE(host.pending());
}

TEST_F(GradientAngleChipTest, WithoutAChannelNothingIsMarkedAndRequestsAreNotHeard)
{
    Host host(90, false, false);
    host.type("15");
    host.channel.requestCommit();
    EXPECT_TRUE(host.events.empty());
    EXPECT_FALSE(host.pending());
    host.submit();
    EXPECT_EQ(host.events, std::vector<std::string> { "write 15" }) << "no brackets without a callback";
}

TEST_F(GradientAngleChipTest, AnInfiniteOrHugeAngleIsShownAndStillTakesATypedValue)
{
    for (const double bound : { test::infinity, 1e300, test::notANumber }) {
        SCOPED_TRACE(bound);
        Host host(bound);
        EXPECT_EQ(host.shown().toStdString(), GradientAngleRules::degreeText(bound));
        host.type("60");
        host.submit();
        EXPECT_EQ(host.angle, 60);
    }
}

TEST_F(GradientAngleChipTest, AssistiveTechnologyReadsTheAngleInDegreesOrTheTypedText)
{
    Host host(44.5);
    host.neighbour->setFocus(Qt::TabFocusReason);
    QAccessibleInterface* chip = QAccessible::queryAccessibleInterface(host.chip);
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(QAccessible::Name), "Angle");
    EXPECT_EQ(chip->text(QAccessible::Value), "45°");
    host.type("12");
    EXPECT_EQ(chip->text(QAccessible::Value), "12");
}

TEST_F(GradientAngleChipTest, TheBorderIsStrongerWhileFocusedOrHovered)
{
    Host host(90);
    host.neighbour->setFocus(Qt::TabFocusReason);
    driver.run(400);
    EXPECT_DOUBLE_EQ(host.chip->borderOpacity(), 0.3);
    host.chip->field()->setFocus(Qt::TabFocusReason);
    driver.run(400);
    EXPECT_DOUBLE_EQ(host.chip->borderOpacity(), 0.4);
    test::saveScreenshot(host.chip->grab().toImage(), "gradient-angle-chip-focused");
    host.neighbour->setFocus(Qt::TabFocusReason);
    driver.run(400);
    test::saveScreenshot(host.chip->grab().toImage(), "gradient-angle-chip-resting");
    EXPECT_DOUBLE_EQ(host.chip->borderOpacity(), 0.3);
}

}
}
