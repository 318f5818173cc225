#include "app/state/hotkeys/AppHotkeys.h"

#include "app/model/project/AppPreferences.h"
#include "app/model/project/HotkeyBindingRules.h"
#include "app/state/errors/AppErrorQueue.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::appHotkeysTests {

using namespace kestrovane;

namespace {

using Action = HotkeyManager::Action;
using Binding = HotkeyManager::Binding;
using Slot = AppPreferences::HotkeySlot;
using Registration = test::RecordingHotkeys::Registration;

constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;

struct AppHotkeysTest : ::testing::Test, test::AppStateFixture {
    static std::string shiftOptionResetMessage()
    {
        HotkeyBindingRules::SanitizationResult reset;
        reset.resetSlots.insert(Slot::area);
        return *reset.resetMessage();
    }
};

}

TEST_F(AppHotkeysTest, WithNoStoredShortcutsTheFourDefaultsAreRegisteredInOrderAfterTheCallbacks)
{
    remake();
    EXPECT_EQ(hotkeys->registrations,
        (std::vector<Registration> { { Action::areaScreenshot, { 21, 4608 }, true }, { Action::showToolbar, { 23, 4608 }, true },
            { Action::toggleRecordingPause, { 18, 4608 }, true }, { Action::stopRecording, { 19, 4608 }, true } }));
    executor.runUntilIdle();
    EXPECT_FALSE(state->errors().showsError().get());
}

TEST_F(AppHotkeysTest, TheRepairNoticeShowsOnlyAfterTheStateIsMade)
{
    AppPreferences::setHotkeyBinding({ 21, shift }, Slot::area, *preferences.defaults);
    remake();
    EXPECT_EQ(hotkeys->registrations.front(), (Registration { Action::areaScreenshot, { 21, 4608 }, true }));
    EXPECT_FALSE(state->errors().showsError().get());
    executor.runUntilIdle();
    EXPECT_TRUE(state->errors().showsError().get());
    EXPECT_EQ(state->errors().errorMessage().get(), shiftOptionResetMessage());
}

TEST_F(AppHotkeysTest, OnlyARefusedShiftOrOptionShortcutIsResetOnceWithOneNotice)
{
    struct Case {
        const char* name;
        Binding stored;
        int status;
        bool resets;
    };
    const Case cases[] = {
        { "Option alone refused", { 21, option }, HotkeyRegistering::shiftOptionOnlyStatus, true },
        { "Shift and Option refused", { 21, shift | option }, HotkeyRegistering::shiftOptionOnlyStatus, true },
        { "another status", { 21, option }, -9878, false },
        { "Command held", { 21, command | option }, HotkeyRegistering::shiftOptionOnlyStatus, false },
        { "Control held", { 21, control | shift }, HotkeyRegistering::shiftOptionOnlyStatus, false },
        { "no modifiers", { 21, 0 }, HotkeyRegistering::shiftOptionOnlyStatus, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        remake();
        executor.runUntilIdle();
        // Stored after start-up, as if the settings had just taken it.
        AppPreferences::setHotkeyBinding(testCase.stored, Slot::area, *preferences.defaults);
        hotkeys->registrations.clear();
        hotkeys->callbacks.onRegistrationFailure(Action::areaScreenshot, testCase.stored, testCase.status);
        hotkeys->callbacks.onFailedActionsChange({ Action::areaScreenshot });
        executor.runUntilIdle();
        EXPECT_EQ(state->hotkeys().failedActions().get(), std::set { Action::areaScreenshot });
        if (testCase.resets) {
            EXPECT_EQ(AppPreferences::hotkeyBinding(Slot::area, *preferences.defaults), (Binding { 21, 4608 }));
            EXPECT_EQ(hotkeys->registrations, (std::vector<Registration> { { Action::areaScreenshot, { 21, 4608 }, true } }));
            EXPECT_EQ(state->errors().errorMessage().get(), shiftOptionResetMessage());
            // The notice goes on screen; the default failing in turn changes nothing more.
            const auto shown = state->errors().beginErrorPresentation();
            ASSERT_TRUE(shown);
            hotkeys->callbacks.onRegistrationFailure(Action::areaScreenshot, testCase.stored, testCase.status);
            executor.runUntilIdle();
            EXPECT_EQ(hotkeys->registrations.size(), 1u);
            EXPECT_FALSE(state->errors().pendingOrdinaryErrorMessage());
            state->errors().completeErrorPresentation(*shown);
        } else {
            EXPECT_EQ(AppPreferences::hotkeyBinding(Slot::area, *preferences.defaults), testCase.stored);
            EXPECT_TRUE(hotkeys->registrations.empty());
            EXPECT_FALSE(state->errors().showsError().get());
        }
        AppPreferences::setHotkeyBinding({ 21, 4608 }, Slot::area, *preferences.defaults);
    }
}

TEST_F(AppHotkeysTest, HotKeysReachTheirActionsOnTheMainThreadAndNothingOnceTheStateIsGone)
{
    test::StepLog actions;
    preferences.defaults->set("hasCompletedOnboarding", true);
    auto controller = std::make_shared<test::RecordingHomeWindowController>(nullptr, &actions);
    AppStateHooks hooks;
    hooks.makeHomeWindowController = [&] { return controller; };
    remake(std::move(hooks));
    const auto callbacks = hotkeys->callbacks;
    for (const auto& fire : { callbacks.onAreaScreenshot, callbacks.onShowToolbar })
        fire();
    EXPECT_TRUE(actions.steps.empty());
    executor.runUntilIdle();
    EXPECT_EQ(actions.take(), (std::vector<std::string> { "present toolbar" }));
    deviceRecorder->recording = true;
    for (const auto& fire : { callbacks.onToggleRecordingPause, callbacks.onStopRecording })
        fire();
    EXPECT_TRUE(deviceRecorder->calls.empty());
    executor.runUntilIdle();
    EXPECT_EQ(deviceRecorder->calls, (std::vector<std::string> { "pause", "stop userRequested" }));
    // The toolbar hot key ends a hot-key area screenshot before it shows the toolbar.
    EXPECT_EQ(flowSteps.take(), (std::vector<std::string> { "trigger hot-key area", "cancel hot-key" }));
    EXPECT_EQ(state->areaSelectionObservability.requestCount(AreaSelectionObservability::EntrySource::hotkey), 1u);

    state.reset();
    for (const auto& fire : { callbacks.onAreaScreenshot, callbacks.onShowToolbar, callbacks.onToggleRecordingPause, callbacks.onStopRecording })
        fire();
    callbacks.onFailedActionsChange({ Action::stopRecording });
    executor.runUntilIdle();
    EXPECT_TRUE(actions.take().empty());
    EXPECT_TRUE(flowSteps.take().empty());
    EXPECT_EQ(deviceRecorder->calls.size(), 2u);
}

}
