#include "app/ui/home/welcome/KeyCapGroup.h"
#include "app/ui/home/welcome/OnboardingGlassCard.h"
#include "app/ui/home/welcome/OnboardingPrimaryButton.h"
#include "app/ui/home/welcome/OnboardingTextBlock.h"
#include "app/ui/home/welcome/WelcomeShortcutSlot.h"
#include "app/ui/home/welcome/WelcomeShortcutsStep.h"
#include "app/ui/home/welcome/WelcomeStepFrame.h"
#include "app/ui/home/welcome/tests/WelcomeTestSupport.h"
#include "app/ui/kit/DesignSystem/Components/DSCompositedLayers.h"
#include "app/ui/kit/DesignSystem/Components/DSKeyboardFocusModifier.h"
#include "app/ui/kit/DesignSystem/DSTypography.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::welcomeShortcutsStepTests {

using namespace kestrovane::test;
using Keys = std::vector<std::string>;

const Keys areaDefault { "Ctrl", "Shift", "4" };
const Keys toolbarDefault { "Ctrl", "Shift", "5" };

struct Calls {
    int area = 0;
    int toolbar = 0;
    int reset = 0;
    int continued = 0;
};

WelcomeShortcutsStep::Inputs defaults()
{
    return { .areaKeys = areaDefault, .toolbarKeys = toolbarDefault };
}

WelcomeShortcutsStep::Inputs listeningOnArea(Keys keys)
{
    auto inputs = defaults();
    inputs.areaKeys = std::move(keys);
    inputs.isRecordingArea = true;
    inputs.isAnyRecording = true;
    return inputs;
}

struct WelcomeShortcutsStepTest : WelcomeStepTest {
    Calls calls;
    std::unique_ptr<WelcomeShortcutsStep> step;

    ~WelcomeShortcutsStepTest() override { step.reset(); }

    WelcomeShortcutsStep& make(WelcomeShortcutsStep::Inputs inputs)
    {
        step = std::make_unique<WelcomeShortcutsStep>(std::move(inputs),
            WelcomeShortcutsStep::Actions { .onSelectArea = [this] { ++calls.area; },
                .onSelectToolbar = [this] { ++calls.toolbar; },
                .onResetToDefault = [this] { ++calls.reset; },
                .onContinue = [this] { ++calls.continued; } },
            *preferences, executor, &body);
        return *step;
    }
    void showStep() { WelcomeStepTest::showStep(*step); }
    template <typename T = QWidget> T* find(const std::string& name) const { return findNamed<T>(*step, name); }
    QString hint() const { return step->hint().text(); }
};

struct SlotStateCase {
    std::string name;
    WelcomeShortcutsStep::Inputs inputs;
    Keys areaKeys;
    bool listening;
    bool prompt;
    QString hint;
    std::optional<QString> error;
};

TEST_F(WelcomeShortcutsStepTest, TheAreaSlotShowsEachStateOfItsInputsAtItsOwnHeight)
{
    auto withError = defaults();
    withError.areaErrorMessage = "This shortcut is already used to stop a recording.";
    auto flashing = defaults();
    flashing.isFlashingArea = true;
    const std::vector<SlotStateCase> cases {
        { "idle", defaults(), areaDefault, false, false, "Select a shortcut to change it", std::nullopt },
        { "listening", listeningOnArea({}), {}, true, true, "Esc to cancel", std::nullopt },
        { "listening-command", listeningOnArea({ "Super", "…" }), { "Super", "…" }, true, false, "Esc to cancel", std::nullopt },
        { "listening-keys", listeningOnArea({ "⌃", "⌥", "F5" }), { "⌃", "⌥", "F5" }, true, false, "Esc to cancel", std::nullopt },
        { "flashing", flashing, areaDefault, false, false, "Select a shortcut to change it", std::nullopt },
        { "error", withError, areaDefault, false, false, "Select a shortcut to change it", "This shortcut is already used to stop a recording." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        make(testCase.inputs);
        showStep();
        auto* slot = find<WelcomeShortcutSlot>("welcome_shortcuts_area_row");
        ASSERT_NE(slot, nullptr);
        auto* keys = find<KeyCapGroup>("welcome_shortcuts_area_keys");
        ASSERT_NE(keys, nullptr);
        EXPECT_EQ(slot->height(), WelcomeShortcutSlot::slotHeight);
        EXPECT_EQ(keys->keys(), testCase.areaKeys);
        EXPECT_EQ(keys->isListening(), testCase.listening);
        EXPECT_EQ(keys->showsPrompt(), testCase.prompt);
        if (testCase.listening) {
            EXPECT_GE(keys->width(), KeyCapGroup::chipMinimumWidth);
            EXPECT_GE(keys->height(), KeyCapGroup::chipMinimumHeight);
        }
        if (testCase.prompt) {
            EXPECT_EQ(keys->text(), "Press keys…");
        }
        EXPECT_EQ(find<KeyCapGroup>("welcome_shortcuts_toolbar_keys")->keys(), toolbarDefault);
        EXPECT_EQ(hint(), testCase.hint);
        auto* error = find<QLabel>("welcome_shortcuts_area_error");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->isVisible(), testCase.error.has_value());
        if (testCase.error) {
            EXPECT_EQ(error->text(), *testCase.error);
            // Over the bottom edge of the slot, from its leading padding, and inside it.
            EXPECT_EQ(error->x(), WelcomeShortcutSlot::sidePadding);
            EXPECT_EQ(error->geometry().bottom() + 1, WelcomeShortcutSlot::slotHeight - WelcomeShortcutSlot::errorBottomPadding);
        }
        EXPECT_FALSE(find<QLabel>("welcome_shortcuts_toolbar_error")->isVisible());
        saveWelcomeScreenshot(frame(), "shortcuts-" + testCase.name);
    }
}

TEST_F(WelcomeShortcutsStepTest, AnErrorNeitherMovesNorGrowsTheSlotsAndShowsMarkupAsItIs)
{
    auto& shown = make(defaults());
    showStep();
    auto* area = find<WelcomeShortcutSlot>("welcome_shortcuts_area_row");
    auto* toolbar = find<WelcomeShortcutSlot>("welcome_shortcuts_toolbar_row");
    const QRect areaBefore(area->mapTo(&body, QPoint()), area->size());
    const QRect toolbarBefore(toolbar->mapTo(&body, QPoint()), toolbar->size());
    auto inputs = defaults();
    inputs.toolbarErrorMessage = "<b>Taken</b> &amp; used";
    shown.setInputs(inputs);
    play(100);
    QCoreApplication::processEvents();
    EXPECT_EQ(QRect(area->mapTo(&body, QPoint()), area->size()), areaBefore);
    EXPECT_EQ(QRect(toolbar->mapTo(&body, QPoint()), toolbar->size()), toolbarBefore);
    auto* error = find<QLabel>("welcome_shortcuts_toolbar_error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->text(), "<b>Taken</b> &amp; used");
    // Drawn in the red colour.
    const QImage image = frame();
    const QRect drawn(error->mapTo(&body, QPoint()), error->size());
    bool red = false;
    for (int x = drawn.left(); x <= drawn.right() && !red; ++x) {
        for (int y = drawn.top(); y <= drawn.bottom() && !red; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            red = pixel.red() > 150 && pixel.green() < 110 && pixel.blue() < 110;
        }
    }
    EXPECT_TRUE(red);
    saveWelcomeScreenshot(image, "shortcuts-error-markup");
}

TEST_F(WelcomeShortcutsStepTest, ThePromptBreathesBetweenItsTwoOpacitiesAndRestsUnderReducedMotion)
{
    make(listeningOnArea({}));
    showStep();
    auto* slot = find<WelcomeShortcutSlot>("welcome_shortcuts_area_row");
    EXPECT_TRUE(slot->recordingPulse());
    EXPECT_TRUE(slot->isPulseAnimating());
    double lowest = 1;
    double highest = 0;
    for (int turn = 0; turn < 60; ++turn) {
        play(50);
        lowest = std::min(lowest, slot->promptOpacity());
        highest = std::max(highest, slot->promptOpacity());
        EXPECT_DOUBLE_EQ(slot->keyCaps().promptOpacity(), slot->promptOpacity());
    }
    EXPECT_NEAR(lowest, WelcomeShortcutSlot::promptDimOpacity, 0.03);
    EXPECT_NEAR(highest, WelcomeShortcutSlot::promptBrightOpacity, 0.03);

    setReduceMotion(true);
    EXPECT_FALSE(slot->recordingPulse());
    EXPECT_FALSE(slot->isPulseAnimating());
    EXPECT_DOUBLE_EQ(slot->promptOpacity(), WelcomeShortcutSlot::promptDimOpacity);
    play(500);
    EXPECT_DOUBLE_EQ(slot->promptOpacity(), WelcomeShortcutSlot::promptDimOpacity);
    EXPECT_TRUE(slot->keyCaps().showsPrompt());

    // A key held ends the prompt and its breathing.
    setReduceMotion(false);
    EXPECT_TRUE(slot->isPulseAnimating());
    step->setInputs(listeningOnArea({ "Super", "…" }));
    EXPECT_FALSE(slot->recordingPulse());
    EXPECT_FALSE(slot->isPulseAnimating());
    EXPECT_FALSE(slot->keyCaps().showsPrompt());
}

struct FlashCase {
    bool reduceMotion;
    double scale;
};

TEST_F(WelcomeShortcutsStepTest, AFlashGlowsAndGrowsTheSlotButOnlyGlowsUnderReducedMotion)
{
    for (const FlashCase testCase : { FlashCase { false, WelcomeShortcutSlot::flashScale }, FlashCase { true, 1.0 } }) {
        SCOPED_TRACE(testCase.reduceMotion);
        setReduceMotion(testCase.reduceMotion);
        auto& shown = make(defaults());
        showStep();
        auto* slot = find<WelcomeShortcutSlot>("welcome_shortcuts_area_row");
        const QPoint above = slot->mapTo(&body, QPoint(slot->width() / 2, -3));
        const QImage before = frame();
        auto inputs = defaults();
        inputs.isFlashingArea = true;
        shown.setInputs(inputs);
        play(600);
        QCoreApplication::processEvents();
        EXPECT_DOUBLE_EQ(slot->flashProgress(), 1.0);
        EXPECT_DOUBLE_EQ(slot->currentPresentation().scale, testCase.scale);
        EXPECT_DOUBLE_EQ(find<WelcomeShortcutSlot>("welcome_shortcuts_toolbar_row")->flashProgress(), 0.0);
        // The brand glow lights the card's padding above the slot.
        const QImage during = frame();
        EXPECT_GT(during.pixelColor(above).red(), before.pixelColor(above).red());
        saveWelcomeScreenshot(during, testCase.reduceMotion ? "shortcuts-flashing-reduced-motion" : "shortcuts-flashing");
        shown.setInputs(defaults());
        play(600);
        EXPECT_DOUBLE_EQ(slot->flashProgress(), 0.0);
        EXPECT_DOUBLE_EQ(slot->currentPresentation().scale, 1.0);
    }
}

TEST_F(WelcomeShortcutsStepTest, ListeningTintsTheSlotWithTheBrandGlowAndHoverWarmsIt)
{
    auto& shown = make(defaults());
    showStep();
    auto* slot = find<WelcomeShortcutSlot>("welcome_shortcuts_area_row");
    // Left of the title, inside the slot.
    const QPoint inside = slot->mapTo(&body, QPoint(8, WelcomeShortcutSlot::slotHeight / 2));
    const QColor idle = frame().pixelColor(inside);
    sendEnter(*slot);
    play(900);
    EXPECT_TRUE(slot->isHovering());
    const QColor hovered = frame().pixelColor(inside);
    EXPECT_GT(hovered.red(), idle.red());
    saveWelcomeScreenshot(frame(), "shortcuts-hovered");
    sendLeave(*slot);
    play(900);
    EXPECT_EQ(frame().pixelColor(inside), idle);
    shown.setInputs(listeningOnArea({}));
    QCoreApplication::processEvents();
    const QColor listening = frame().pixelColor(inside);
    EXPECT_GT(listening.red(), idle.red());
    EXPECT_GE(listening.red() - listening.blue(), idle.red() - idle.blue());
}

TEST_F(WelcomeShortcutsStepTest, SlotsResetAndContinueCallTheirActionsByClickAndKeyboardAlsoWhileListening)
{
    make(listeningOnArea({}));
    showStep();
    QTest::mouseClick(find("welcome_shortcuts_area_row"), Qt::LeftButton);
    QTest::mouseClick(find("welcome_shortcuts_toolbar_row"), Qt::LeftButton);
    QTest::mouseClick(find("welcome_shortcuts_reset"), Qt::LeftButton);
    auto* start = find<OnboardingPrimaryButton>("welcome_shortcuts_start");
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(), "Continue");
    EXPECT_GE(start->width(), 200);
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(calls.area, 1);
    EXPECT_EQ(calls.toolbar, 1);
    EXPECT_EQ(calls.reset, 1);
    EXPECT_EQ(calls.continued, 1);

    auto* toolbar = find<WelcomeShortcutSlot>("welcome_shortcuts_toolbar_row");
    toolbar->setFocus(Qt::TabFocusReason);
    setRingsShown(true);
    EXPECT_DOUBLE_EQ(toolbar->focus().ringOpacity(), WelcomeShortcutSlot::focusRingOpacity);
    sendKey(*toolbar, Qt::Key_Return);
    EXPECT_EQ(calls.toolbar, 2);
    sendKey(*toolbar, Qt::Key_Space);
    EXPECT_EQ(calls.toolbar, 3);
    saveWelcomeScreenshot(frame(), "shortcuts-toolbar-focused");
    auto& reset = step->resetButton();
    reset.setFocus(Qt::TabFocusReason);
    sendKey(reset, Qt::Key_Return);
    EXPECT_EQ(calls.reset, 2);
    saveWelcomeScreenshot(frame(), "shortcuts-reset-focused");
    setRingsShown(false);
    start->setFocus(Qt::TabFocusReason);
    sendKey(*start, Qt::Key_Return);
    EXPECT_EQ(calls.continued, 2);
    EXPECT_EQ(calls.area, 1);
    EXPECT_EQ(calls.reset, 2);
}

TEST_F(WelcomeShortcutsStepTest, TheStepReadsItsOwnTextsAndTheKeyCapsAreTracked)
{
    make(defaults());
    EXPECT_EQ(step->frame().objectName(), "welcome_shortcuts_actions");
    EXPECT_NE(find("welcome_shortcuts_panel"), nullptr);
    EXPECT_NE(find("welcome_shortcuts_hint"), nullptr);
    EXPECT_EQ(find<OnboardingTextBlock>("welcome_stepHeader_title")->text(), "Choose your shortcuts");
    EXPECT_EQ(find<OnboardingTextBlock>("welcome_stepHeader_subtitle")->text(), "Capture from anywhere on your computer.");
    EXPECT_EQ(find<QAbstractButton>("welcome_shortcuts_reset")->text(), "Reset to default");
    EXPECT_EQ(step->areaSlot().text(), "Capture area");
    EXPECT_EQ(step->toolbarSlot().text(), "Show toolbar");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&step->areaSlot());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Ctrl+Shift+4");

    const QFont font = KeyCapGroup::glyphFont();
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
    EXPECT_DOUBLE_EQ(font.letterSpacing(), KeyCapGroup::tracking);
    // Each letter of a key's text carries the tracking after it.
    const QFontMetricsF tracked(font);
    const QFontMetricsF plain(DS::Typography::welcomeKeyGlyph());
    for (const auto& key : areaDefault) {
        SCOPED_TRACE(key);
        EXPECT_NEAR(tracked.horizontalAdvance(QString::fromStdString(key)) - plain.horizontalAdvance(QString::fromStdString(key)),
            KeyCapGroup::tracking * static_cast<qreal>(QString::fromStdString(key).size()), 0.5);
    }
}

TEST_F(WelcomeShortcutsStepTest, TheCardsAreAtMost520WideWithRoomForTheirShadowsAndTheHintFollowsTheLastCard)
{
    make(defaults());
    showStep();
    auto* panel = find("welcome_shortcuts_panel");
    auto* hintRow = find("welcome_shortcuts_hint");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(hintRow, nullptr);
    const QWidget* areaCard = step->areaSlot().parentWidget();
    const QWidget* toolbarCard = step->toolbarSlot().parentWidget();
    const auto reach = DSCompositedLayers::reach(OnboardingGlassCard::shadows());
    for (const QWidget* card : { areaCard, toolbarCard }) {
        EXPECT_EQ(card->width(), WelcomeShortcutsStep::bodyMaximumWidth);
        EXPECT_EQ(card->height(), WelcomeShortcutSlot::slotHeight + 2 * 4);
        // The card's parent leaves its shadows room on both sides and below.
        EXPECT_GE(card->x(), reach.left());
        EXPECT_GE(card->parentWidget()->width() - card->geometry().right() - 1, reach.right());
    }
    EXPECT_EQ(toolbarCard->y() - areaCard->geometry().bottom() - 1, WelcomeShortcutsStep::panelSpacing);
    EXPECT_GE(panel->height() - toolbarCard->geometry().bottom() - 1, static_cast<int>(reach.bottom()));
    // The hint row is 14 points under the last card, over the room of its shadow.
    const int cardBottom = toolbarCard->mapTo(&body, QPoint(0, toolbarCard->height())).y();
    EXPECT_EQ(hintRow->mapTo(&body, QPoint()).y() - cardBottom, WelcomeShortcutsStep::bodySpacing);
    EXPECT_EQ(hintRow->width(), hintRow->sizeHint().width());
    EXPECT_NEAR(hintRow->mapTo(&body, QPoint(hintRow->width() / 2, 0)).x(), body.width() / 2, 1);
}

TEST_F(WelcomeShortcutsStepTest, ManyKeysAndALongMessageStayInsideTheSlot)
{
    body.resize(560, 532);
    auto inputs = defaults();
    inputs.areaKeys = { "⌃", "⌥", "⇧", "⌘", "Space" };
    inputs.areaErrorMessage = std::string(200, 'w');
    make(inputs);
    showStep();
    auto* slot = find<WelcomeShortcutSlot>("welcome_shortcuts_area_row");
    auto* keys = find<KeyCapGroup>("welcome_shortcuts_area_keys");
    auto* error = find<QLabel>("welcome_shortcuts_area_error");
    EXPECT_EQ(slot->height(), WelcomeShortcutSlot::slotHeight);
    EXPECT_LE(keys->geometry().right(), slot->width() - WelcomeShortcutSlot::sidePadding);
    EXPECT_LE(error->geometry().right(), slot->width() - WelcomeShortcutSlot::sidePadding);
    EXPECT_LT(error->text().size(), 200);
    EXPECT_EQ(error->accessibleName(), QString(200, 'w'));
    saveWelcomeScreenshot(frame(), "shortcuts-narrow");
}

}

#include "app/state/welcome/WelcomeShortcutRecorder.h"
#include "app/state/welcome/tests/WelcomeScriptedEdges.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"

namespace kestrovane::welcomeShortcutsStepTests {

TEST_F(WelcomeShortcutsStepTest, WhereTheDesktopTakesNoGlobalShortcutsANoteUnderTheHintSaysSoAndNamesTheWaysIn)
{
    const std::string reason = "This desktop doesn\u2019t let applications take global shortcuts: use the toolbar\u2019s menu or the Kestrovane icon in the tray instead.";
    struct Case {
        const char* name;
        std::optional<std::string> reason;
    };
    const std::string reasonWithoutTray
        = "This desktop doesn\u2019t let applications take global shortcuts: use the toolbar\u2019s menu instead, or start Kestrovane again to bring the toolbar back.";
    const std::vector<Case> cases { { "a desktop that binds them", std::nullopt }, { "a Wayland desktop without the portal's", reason },
        { "a Wayland desktop without the portal's or a tray", reasonWithoutTray } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto hotkeys = std::make_shared<ScriptedHotkeys>();
        hotkeys->reason = testCase.reason;
        TemporaryDirectory folder;
        UserDefaults stored(folder / "standard.json", executor);
        WelcomeShortcutRecorder recorder(stored, hotkeys, std::make_shared<ScriptedKeyMonitors>(), executor);
        make(welcomeShortcutsInputs(recorder));
        showStep();
        auto* note = find<QLabel>("welcome_shortcuts_unavailable");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->isVisible(), testCase.reason.has_value());
        EXPECT_EQ(note->text().toStdString(), testCase.reason.value_or(""));
        // The slots still record: the menus show what was chosen.
        QTest::mouseClick(find("welcome_shortcuts_area_row"), Qt::LeftButton);
        EXPECT_EQ(calls.area, 1);
        calls = {};
        saveWelcomeScreenshot(frame(), std::string("shortcuts-unavailable-") + testCase.name);
    }
}

}
