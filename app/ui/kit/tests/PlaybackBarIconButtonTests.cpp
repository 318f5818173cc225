#include "app/ui/kit/DesignSystem/Components/EditorToolbarKeyboardFocus.h"
#include "app/ui/kit/DesignSystem/Components/EditorToolbarTooltip.h"
#include "app/ui/kit/DesignSystem/Components/PlaybackBarIconButton.h"
#include "app/ui/kit/DesignSystem/ContrastPreferences.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"
#include "app/ui/kit/tests/ValueControlsTestSupport.h"
#include "app/ui/kit/tests/WidgetEvents.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

#include <QEnterEvent>
#include <QTest>

#include <memory>
#include <vector>

namespace kestrovane::playbackBarIconButtonTests {
namespace {

using System = DS::Colors::System;

std::unique_ptr<ContrastPreferences> fixedContrast(bool increased)
{
    std::vector<std::unique_ptr<PreferenceFlag::Source>> sources;
    sources.push_back(std::make_unique<test::FixedMotionSource>(increased));
    return std::make_unique<ContrastPreferences>(std::move(sources));
}

PlaybackBarIconButton::Inputs cropInputs()
{
    return { .icon = "crop", .tooltip = "Crop (C)", .iconFont = DS::Icon::control(), .size = { 28, 28 },
        .restForeground = DS::Colors::resolved(System::secondaryLabel) };
}

// A window of 300 × 200 with the button placed at (100, 100), a parent that records the keys the
// button passes on.
struct ButtonTest : test::ValueControlTest {
    std::unique_ptr<ContrastPreferences> contrast = fixedContrast(false);
    test::KeyRecorder window;
    int actions = 0;
    int spaces = 0;
    PlaybackBarIconButton* button = nullptr;

    LiquidControlServices buttonServices()
    {
        auto given = services();
        given.contrast = contrast.get();
        return given;
    }

    PlaybackBarIconButton& make(PlaybackBarIconButton::Inputs inputs = cropInputs(), bool withSpace = true)
    {
        window.resize(300, 200);
        std::function<void()> onSpace;
        if (withSpace)
            onSpace = [this] { ++spaces; };
        button = new PlaybackBarIconButton(std::move(inputs), onSpace, [this] { ++actions; }, buttonServices(), &window);
        button->setObjectName("editorPlayback_crop");
        button->move(100, 100);
        button->show();
        if (!window.isVisible())
            test::showActive(window);
        return *button;
    }

    // Lets the hover motion (0.12 s) run out.
    void settle() { driver.run(200); }
};

TEST_F(ButtonTest, ThePlateBorderOpacityAndTooltipFollowActiveHoverDisabledAndContrast)
{
    struct Case {
        const char* name;
        bool active;
        bool hovered;
        bool enabled;
        bool increasedContrast;
        RGBAColor plate;
        double border;
        bool tooltip;
    };
    const RGBAColor clear = DS::Colors::withOpacity(DS::Glass::Floating::controlFillHover, 0);
    const std::vector<Case> cases {
        { "resting", false, false, true, false, clear, 0, false },
        { "hovered", false, true, true, false, DS::Glass::Floating::controlFillHover, 0, true },
        { "active", true, false, true, false, DS::Glass::Floating::controlFill, 0, false },
        { "active and hovered: active wins", true, true, true, false, DS::Glass::Floating::controlFill, 0, true },
        { "disabled and hovered: no hover look, no tooltip", false, true, false, false, clear, 0, false },
        { "increased contrast at rest: no border", false, false, true, true, clear, 0, false },
        { "increased contrast hovered: border", false, true, true, true, DS::Glass::Floating::controlFillHover, 1, true },
        { "increased contrast active: border", true, false, true, true, DS::Glass::Floating::controlFill, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        contrast = fixedContrast(c.increasedContrast);
        auto inputs = cropInputs();
        inputs.isActive = c.active;
        auto& made = make(inputs);
        made.setEnabled(c.enabled);
        test::sendHover(made, c.hovered);
        settle();
        advance(0.5);
        const auto label = made.label();
        EXPECT_EQ(label.plateFill(), c.plate);
        EXPECT_DOUBLE_EQ(label.borderOpacity(), c.border);
        EXPECT_EQ(label.symbolColor(), c.active ? DS::Colors::resolved(System::label) : DS::Colors::resolved(System::secondaryLabel));
        EXPECT_EQ(made.tooltip().showsTooltip(), c.tooltip);
        // Disabled, the whole button draws at 0.45: the symbol's brightest pixel is dimmed.
        QImage picture(made.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        made.render(&picture);
        int brightest = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                brightest = std::max(brightest, qAlpha(picture.pixel(x, y)));
        if (c.enabled)
            EXPECT_GT(brightest, 200);
        else
            EXPECT_LT(brightest, 0.46 * 255 + 1);
        delete button;
    }
}

TEST_F(ButtonTest, TheTooltipShowsAfterTheDelayAboveTheButtonAndHidesOnLeaving)
{
    auto& made = make();
    test::sendHover(made, true);
    advance(0.319);
    EXPECT_FALSE(made.tooltip().showsTooltip());
    EXPECT_TRUE(made.tooltip().isWaiting());
    advance(0.002);
    ASSERT_TRUE(made.tooltip().showsTooltip());
    auto* label = made.tooltip().label();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->parentWidget(), &window);
    EXPECT_EQ(label->text(), "Crop (C)");
    settle();
    EXPECT_TRUE(label->isVisible());
    EXPECT_DOUBLE_EQ(label->shownOpacity(), 1);
    // The bubble's top 32 above the control's, centred on it.
    const QRect bubble = label->bubbleRect().translated(label->pos());
    EXPECT_EQ(bubble.top(), 100 - EditorToolbarTooltip::rise);
    EXPECT_NEAR(bubble.center().x(), made.geometry().center().x(), 1);

    test::sendHover(made, false);
    EXPECT_FALSE(made.tooltip().showsTooltip());
    settle();
    EXPECT_FALSE(label->isVisible());
}

TEST_F(ButtonTest, ASuppressedTooltipNeverShowsAndNoTextMeansNoTooltip)
{
    auto inputs = cropInputs();
    inputs.isTooltipSuppressed = true;
    auto& made = make(inputs);
    test::sendHover(made, true);
    advance(5);
    EXPECT_FALSE(made.tooltip().showsTooltip());
    EXPECT_EQ(made.tooltip().label(), nullptr);

    // Lifting the suppression brings nothing back until the pointer comes again.
    inputs.isTooltipSuppressed = false;
    made.setInputs(inputs);
    advance(5);
    EXPECT_FALSE(made.tooltip().showsTooltip());
    test::sendHover(made, false);
    test::sendHover(made, true);
    advance(0.33);
    EXPECT_TRUE(made.tooltip().showsTooltip());
    // Suppressed while shown: gone at once.
    inputs.isTooltipSuppressed = true;
    made.setInputs(inputs);
    EXPECT_FALSE(made.tooltip().showsTooltip());

    inputs.isTooltipSuppressed = false;
    inputs.tooltip.clear();
    made.setInputs(inputs);
    test::sendHover(made, false);
    test::sendHover(made, true);
    advance(5);
    EXPECT_FALSE(made.tooltip().showsTooltip());
}

TEST_F(ButtonTest, ReturnRunsTheActionSpaceRunsOnSpaceAndAClickAnywhereInTheFrameRunsTheAction)
{
    auto& made = make();
    made.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&made, Qt::Key_Return);
    EXPECT_EQ(actions, 1);
    QTest::keyClick(&made, Qt::Key_Space);
    QTest::keyClick(&made, Qt::Key_Space);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(spaces, 2);
    EXPECT_TRUE(window.keys.empty());
    // The corners, where the symbol draws nothing, take the click too.
    QTest::mouseClick(&made, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseClick(&made, Qt::LeftButton, {}, QPoint(26, 26));
    EXPECT_EQ(actions, 3);
    EXPECT_EQ(made.size(), QSize(28, 28));
}

TEST_F(ButtonTest, WithoutASpaceActionSpaceTravelsOnToTheParent)
{
    auto& made = make(cropInputs(), false);
    made.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&made, Qt::Key_Space);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(window.keys, std::vector<int> { Qt::Key_Space });

    // The bare focus modifier does the same for a control without onSpace.
    auto* plain = new QWidget(&window);
    editorToolbarKeyboardFocus(*plain, 8, { .onActivate = [this] { ++actions; } });
    plain->show();
    plain->setFocus(Qt::TabFocusReason);
    QTest::keyClick(plain, Qt::Key_Space);
    QTest::keyClick(plain, Qt::Key_Return);
    EXPECT_EQ(window.keys, (std::vector<int> { Qt::Key_Space, Qt::Key_Space }));
    EXPECT_EQ(actions, 1);
}

TEST_F(ButtonTest, AnUnknownSymbolStillDrawsAButtonOfItsSize)
{
    auto inputs = cropInputs();
    inputs.icon = "no.such.symbol";
    inputs.size = { 20, 28 };
    auto& made = make(inputs);
    EXPECT_EQ(made.size(), QSize(20, 28));
    QImage picture(made.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    made.render(&picture);
    EXPECT_EQ(picture.size(), QSize(20, 28));
}

TEST_F(ButtonTest, ItsTextsForAssistiveTechnologyAreTheHosts)
{
    auto& made = make();
    made.setAccessibilityTexts({ "Crop", "Off", "" });
    auto* element = QAccessible::queryAccessibleInterface(&made);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), "Crop");
    EXPECT_EQ(element->text(QAccessible::Value), "Off");
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(actions, 1);
}

TEST(ContrastPreferencesTest, TheApplicationsPreferenceBeatsTheDesktop)
{
    ManualClock clock;
    MainExecutor executor(clock);
    test::TemporaryDirectory folder;
    auto defaults = std::make_shared<UserDefaults>(folder / "standard.json", executor);
    std::vector<std::unique_ptr<PreferenceFlag::Source>> sources;
    sources.push_back(ContrastPreferences::applicationPreference(defaults));
    sources.push_back(std::make_unique<test::FixedMotionSource>(true));
    ContrastPreferences preferences(std::move(sources));
    EXPECT_TRUE(preferences.increaseContrast());
    defaults->set("IncreaseContrast", false);
    executor.runUntilIdle();
    EXPECT_FALSE(preferences.increaseContrast());
}

}
}
