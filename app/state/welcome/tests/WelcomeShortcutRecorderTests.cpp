#include "app/state/welcome/WelcomeShortcutRecorder.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/recorders/HotkeyRegistering.h"
#include "app/state/welcome/tests/ShortcutTestValues.h"
#include "app/state/welcome/tests/WelcomeScriptedEdges.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::welcomeShortcutRecorderTests {
namespace {

using Action = HotkeyManager::Action;
using Binding = HotkeyManager::Binding;
using Kind = KeyEventMonitoring::Kind;
using Target = WelcomeShortcutRecorder::RecordingTarget;
using Slot = AppPreferences::HotkeySlot;
using Caps = std::vector<std::string>;
using test::ScriptedHotkeys;
using test::ScriptedKeyMonitors;

using namespace test::shortcutValues;

constexpr std::uint32_t keyS = 1;
constexpr std::uint32_t keyReturn = 36;
constexpr std::uint32_t keySpace = 49;
constexpr std::uint32_t leftShift = 56;
constexpr std::uint32_t leftCommand = 55;

struct WelcomeShortcutRecorderTest : ::testing::Test {
    test::TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    UserDefaults preferences { folder / "standard.json", executor };
    std::shared_ptr<ScriptedHotkeys> hotkeys = std::make_shared<ScriptedHotkeys>();
    std::shared_ptr<ScriptedKeyMonitors> keys = std::make_shared<ScriptedKeyMonitors>();
    std::optional<WelcomeShortcutRecorder> recorder;

    void SetUp() override { make(); }
    void make()
    {
        recorder.reset();
        recorder.emplace(preferences, hotkeys, keys, executor);
    }

    // Listening has ended the way every exit must leave it.
    void expectIdleWithHotkeysBack(const std::map<Action, Binding>& expected = defaultBindings)
    {
        EXPECT_EQ(recorder->recording(), std::nullopt);
        EXPECT_EQ(keys->activeCount(), 0u);
        ASSERT_FALSE(hotkeys->calls.empty());
        EXPECT_EQ(hotkeys->calls.back(), "resume");
        EXPECT_EQ(hotkeys->resumptions.back(), expected);
        EXPECT_EQ(recorder->liveModifiers(), 0u);
        EXPECT_EQ(recorder->liveKeyCode(), std::nullopt);
    }
};

}

TEST_F(WelcomeShortcutRecorderTest, TypedCombinationsAreCheckedInOrderAndOnlyAConflictOrSuccessEndsListening)
{
    struct Case {
        const char* name;
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::optional<std::string> message;
        bool keepsListening;
        Binding storedArea;
        Caps shownWhileListening = {};
    };
    const Binding defaultArea { key4, controlShift };
    const std::vector<Case> cases {
        { "a refused key with a modifier", keySpace, command, blockedMessage, true, defaultArea, { "Super", "Space" } },
        { "Return with Control and Shift", keyReturn, controlShift, blockedMessage, true, defaultArea, { "Ctrl", "Shift", "Return" } },
        { "a letter without a modifier", keyA, 0, noModifierMessage, true, defaultArea, { "A" } },
        { "Shift alone with a letter", keyA, shift, shiftOrOptionMessage, true, defaultArea, { "Shift", "A" } },
        { "Option alone with a letter", keyA, option, shiftOrOptionMessage, true, defaultArea, { "Alt", "A" } },
        { "the toolbar slot's shortcut", key5, controlShift, conflictMessage, false, defaultArea },
        { "the stored pause shortcut", key1, controlShift, conflictMessage, false, defaultArea },
        { "a usable one", keyS, command | shift, std::nullopt, false, { keyS, command | shift } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        preferences.remove("hotkey.area.keyCode");
        preferences.remove("hotkey.area.modifiers");
        make();
        recorder->toggleRecording(Target::area);
        EXPECT_TRUE(keys->keyDown(testCase.keyCode, testCase.modifiers));
        EXPECT_EQ(recorder->errorMessage(Target::area), testCase.message);
        EXPECT_EQ(recorder->errorMessage(Target::toolbar), std::nullopt);
        EXPECT_EQ(recorder->isRecording(Target::area), testCase.keepsListening);
        EXPECT_EQ(recorder->storedBinding(Target::area), testCase.storedArea);
        EXPECT_EQ(AppPreferences::hotkeyBinding(Slot::area, UserDefaults(folder / "standard.json")), testCase.storedArea);
        if (testCase.keepsListening) {
            // Still listening, it shows the refused keys.
            EXPECT_EQ(hotkeys->calls.back(), "suspend");
            EXPECT_EQ(recorder->keyCapsDisplay(Target::area), testCase.shownWhileListening);
        } else {
            auto expected = defaultBindings;
            expected[Action::areaScreenshot] = testCase.storedArea;
            expectIdleWithHotkeysBack(expected);
        }
    }
}

TEST_F(WelcomeShortcutRecorderTest, ListeningSuspendsTheHotKeysAndEveryWayOutRegistersAllFourAgain)
{
    struct Case {
        const char* name;
        std::function<void(WelcomeShortcutRecorderTest&)> leave;
    };
    const std::vector<Case> cases {
        { "a usable combination", [](auto& test) { test.keys->type(keyS, command); } },
        { "a conflict", [](auto& test) { test.keys->type(key5, controlShift); } },
        { "Escape", [](auto& test) { test.keys->type(keyEscape, 0); } },
        { "a click on the listening slot", [](auto& test) { test.recorder->toggleRecording(Target::area); } },
        { "the reset", [](auto& test) { test.recorder->resetShortcutsToDefault(); } },
        { "the step's continue or a step change", [](auto& test) { test.recorder->endRecording(); } },
        { "the welcome view going away", [](auto& test) { test.recorder.reset(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        preferences.remove("hotkey.area.keyCode");
        preferences.remove("hotkey.area.modifiers");
        make();
        hotkeys->calls.clear();
        hotkeys->fired.clear();

        recorder->toggleRecording(Target::area);
        // Leaving idle registers first, as every way into listening passes through the way out.
        EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "resume", "suspend" }));
        EXPECT_EQ(keys->installed, (std::vector<Kind> { Kind::modifierFlagsChanged, Kind::keyDown, Kind::keyUp }));
        keys->installed.clear();
        hotkeys->press({ key4, controlShift });
        EXPECT_TRUE(hotkeys->fired.empty());

        testCase.leave(*this);
        EXPECT_EQ(keys->activeCount(), 0u);
        EXPECT_EQ(hotkeys->calls.back(), "resume");
        auto expected = defaultBindings;
        if (recorder)
            expected[Action::areaScreenshot] = recorder->storedBinding(Target::area);
        EXPECT_EQ(hotkeys->resumptions.back(), expected);
        hotkeys->press(expected[Action::areaScreenshot]);
        EXPECT_EQ(hotkeys->fired, std::vector { Action::areaScreenshot });
    }
}

TEST_F(WelcomeShortcutRecorderTest, ClickingTheOtherSlotMovesListeningThroughTheHotKeys)
{
    recorder->toggleRecording(Target::area);
    keys->keyDown(keyA, 0);
    hotkeys->calls.clear();
    recorder->toggleRecording(Target::toolbar);
    EXPECT_EQ(hotkeys->calls, (std::vector<std::string> { "resume", "suspend" }));
    EXPECT_EQ(hotkeys->resumptions.back(), defaultBindings);
    EXPECT_TRUE(recorder->isRecording(Target::toolbar));
    EXPECT_EQ(recorder->errorMessage(Target::area), std::nullopt);
    EXPECT_EQ(keys->activeCount(), 3u);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::area), (Caps { "Ctrl", "Shift", "4" }));
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), Caps {});
}

TEST_F(WelcomeShortcutRecorderTest, TheListeningSlotShowsTheLiveKeys)
{
    recorder->toggleRecording(Target::toolbar);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), Caps {});

    // Modifier changes pass on to the application.
    EXPECT_FALSE(keys->flags(leftCommand, command));
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Super", "\u2026" }));
    keys->flags(leftShift, command | shift);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Super", "Shift", "\u2026" }));
    keys->flags(leftCommand, shift);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Shift", "\u2026" }));

    // Refused, the typed key stays shown under the held modifiers, until every modifier is up.
    keys->keyDown(keyA, shift);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Shift", "A" }));
    keys->keyUp(keyA, shift);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Shift", "A" }));
    keys->flags(leftShift, 0);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), Caps {});
    EXPECT_EQ(recorder->errorMessage(Target::toolbar), shiftOrOptionMessage);

    // An unknown key shows as "?" and follows the same rules.
    keys->keyDown(200, 0);
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "?" }));
    EXPECT_EQ(recorder->errorMessage(Target::toolbar), noModifierMessage);
}

TEST_F(WelcomeShortcutRecorderTest, TheReleaseOfTheKeyThatActivatedASlotIsNoCombination)
{
    // Return on the focused slot started listening; its release follows, without modifiers.
    recorder->toggleRecording(Target::area);
    EXPECT_FALSE(keys->keyUp(keyReturn, 0));
    EXPECT_FALSE(keys->keyUp(keySpace, 0));
    EXPECT_EQ(recorder->errorMessage(Target::area), std::nullopt);
    EXPECT_TRUE(recorder->isRecording(Target::area));
    EXPECT_EQ(recorder->keyCapsDisplay(Target::area), Caps {});

    // A key-up after a refused key-down is checked again with the modifiers held then.
    EXPECT_TRUE(keys->keyDown(keyS, 0));
    EXPECT_EQ(recorder->errorMessage(Target::area), noModifierMessage);
    keys->flags(leftCommand, command);
    EXPECT_TRUE(keys->keyUp(keyS, command));
    EXPECT_EQ(recorder->errorMessage(Target::area), std::nullopt);
    EXPECT_EQ(recorder->storedBinding(Target::area), (Binding { keyS, command }));
    expectIdleWithHotkeysBack({ { Action::areaScreenshot, { keyS, command } }, { Action::showToolbar, { key5, controlShift } },
        { Action::toggleRecordingPause, { key1, controlShift } }, { Action::stopRecording, { 19, controlShift } } });
}

TEST_F(WelcomeShortcutRecorderTest, EscapeStopsListeningAndKeepsTheBindingAndTheMessage)
{
    AppPreferences::setHotkeyBinding({ keyS, command }, Slot::toolbar, preferences);
    recorder->toggleRecording(Target::toolbar);
    keys->keyDown(keyA, option);
    EXPECT_TRUE(keys->keyDown(keyEscape, 0));
    EXPECT_EQ(recorder->errorMessage(Target::toolbar), shiftOrOptionMessage);
    EXPECT_EQ(recorder->storedBinding(Target::toolbar), (Binding { keyS, command }));
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Super", "S" }));
    auto expected = defaultBindings;
    expected[Action::showToolbar] = { keyS, command };
    expectIdleWithHotkeysBack(expected);
    // Its release reaches the application: nothing listens any more.
    EXPECT_FALSE(keys->keyUp(keyEscape, 0));

    // A click on a slot clears the message.
    recorder->toggleRecording(Target::toolbar);
    EXPECT_EQ(recorder->errorMessage(Target::toolbar), std::nullopt);
}

TEST_F(WelcomeShortcutRecorderTest, AnAcceptedCombinationFlashesItsSlotForAFractionOfASecond)
{
    recorder->toggleRecording(Target::toolbar);
    keys->type(keyS, control);
    EXPECT_TRUE(recorder->isFlashing(Target::toolbar));
    EXPECT_FALSE(recorder->isFlashing(Target::area));
    EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Ctrl", "S" }));
    clock.advance(0.35);
    executor.runUntilIdle();
    EXPECT_TRUE(recorder->isFlashing(Target::toolbar));
    clock.advance(0.01);
    executor.runUntilIdle();
    EXPECT_FALSE(recorder->isFlashing(Target::toolbar));

    // A flash still running when the slots go away does nothing later.
    recorder->toggleRecording(Target::area);
    keys->type(keyS, command);
    recorder.reset();
    clock.advance(1);
    executor.runUntilIdle();
}

TEST_F(WelcomeShortcutRecorderTest, ResetStoresTheTwoDefaultsAndLeavesTheMessage)
{
    AppPreferences::setHotkeyBinding({ keyS, command }, Slot::area, preferences);
    AppPreferences::setHotkeyBinding({ keyA, command }, Slot::toolbar, preferences);
    recorder->toggleRecording(Target::area);
    keys->keyDown(keyA, 0);
    recorder->resetShortcutsToDefault();
    EXPECT_EQ(preferences.integerValue("hotkey.area.keyCode"), 21);
    EXPECT_EQ(preferences.integerValue("hotkey.area.modifiers"), 4608);
    EXPECT_EQ(preferences.integerValue("hotkey.toolbar.keyCode"), 23);
    EXPECT_EQ(preferences.integerValue("hotkey.toolbar.modifiers"), 4608);
    EXPECT_EQ(recorder->errorMessage(Target::area), noModifierMessage);
    expectIdleWithHotkeysBack();
}

TEST_F(WelcomeShortcutRecorderTest, StoredValuesThatCannotBeAKeyReadAsTheSlotsDefaultEverywhere)
{
    struct Case {
        const char* name;
        DefaultsValue keyCode;
        DefaultsValue modifiers;
    };
    const std::vector<Case> cases {
        { "negative", -1, -4608 },
        { "beyond 32 bits", std::int64_t { 4294967296 + 23 }, std::int64_t { 4294967296 + 4608 } },
        { "text", "23", "4608" },
        { "Booleans", true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        preferences.set("hotkey.toolbar.keyCode", testCase.keyCode);
        preferences.set("hotkey.toolbar.modifiers", testCase.modifiers);
        make();
        EXPECT_EQ(recorder->keyCapsDisplay(Target::toolbar), (Caps { "Ctrl", "Shift", "5" }));
        recorder->toggleRecording(Target::area);
        EXPECT_EQ(hotkeys->resumptions.back(), defaultBindings);
        // The conflict check reads the same default.
        keys->keyDown(key5, controlShift);
        EXPECT_EQ(recorder->errorMessage(Target::area), conflictMessage);
    }
}

}
