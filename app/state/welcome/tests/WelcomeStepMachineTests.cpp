#include "app/state/welcome/WelcomeStepMachine.h"

#include "app/state/welcome/WelcomePermissionRequests.h"
#include "app/state/welcome/WelcomeShortcutRecorder.h"
#include "app/state/welcome/tests/WelcomeScriptedEdges.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/error/Error.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane::welcomeStepMachineTests {
namespace {

using Change = WelcomeStepMachine::StepChange;
using Direction = TransitionDirection;
using Display = PermissionDisplayStatus;
using Step = WelcomeStep;
using Target = WelcomeShortcutRecorder::RecordingTarget;

// The welcome view's state over a defaults file of its own, scripted hot keys, key events and
// desktop, as the view makes it each time it is built.
struct WelcomeStepMachineTest : ::testing::Test {
    test::TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    std::optional<UserDefaults> preferences;
    std::shared_ptr<test::ScriptedHotkeys> hotkeys = std::make_shared<test::ScriptedHotkeys>();
    std::shared_ptr<test::ScriptedKeyMonitors> keys = std::make_shared<test::ScriptedKeyMonitors>();
    test::ScriptedDesktop desktop;
    std::optional<WelcomeShortcutRecorder> recorder;
    std::optional<WelcomePermissionRequests> permissions;
    std::optional<WelcomeStepMachine> machine;
    int completions = 0;
    std::vector<Change> changes;
    Connection changeObservation;

    std::filesystem::path file() const { return folder / "standard.json"; }

    void SetUp() override { preferences.emplace(file(), executor); }

    // A new view over what is stored now; nothing of the previous one's own state survives.
    void build()
    {
        changeObservation = {};
        machine.reset();
        permissions.reset();
        recorder.reset();
        recorder.emplace(*preferences, hotkeys, keys, executor);
        permissions.emplace(desktop.platform());
        machine.emplace(*preferences, *recorder, *permissions, [this] { ++completions; });
        changeObservation = machine->stepChanged().connect([this](const Change& change) { changes.push_back(change); });
    }
    void build(const std::optional<DefaultsValue>& stored)
    {
        if (stored)
            preferences->set(std::string(WelcomeStepMachine::currentStepKey), *stored);
        else
            preferences->remove(std::string(WelcomeStepMachine::currentStepKey));
        build();
    }
    // What the file holds, read as the next launch reads it.
    std::optional<std::string> storedOnDisk() { return UserDefaults(file(), executor).stringValue(WelcomeStepMachine::currentStepKey); }
    void allow(bool screen, bool input)
    {
        desktop.preflight = screen;
        desktop.inputFollowable = input;
        machine->viewDidAppear();
    }
};

}

TEST_F(WelcomeStepMachineTest, TheStoredValueDecidesTheStepTheBackButtonAndTheProgress)
{
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        Step shown;
        bool canGoBack;
        int progress;
    };
    const std::vector<Case> cases {
        { "nothing stored", std::nullopt, Step::intro, false, 0 },
        { "intro", std::string("intro"), Step::intro, false, 0 },
        { "shortcuts", std::string("shortcuts"), Step::shortcuts, true, 1 },
        { "permissions", std::string("permissions"), Step::permissions, true, 2 },
        { "an unknown step", std::string("finished"), Step::intro, false, 0 },
        { "an empty text", std::string(), Step::intro, false, 0 },
        { "another case", std::string("Shortcuts"), Step::intro, false, 0 },
        { "a number", DefaultsValue(std::int64_t { 2 }), Step::intro, false, 0 },
        { "a Boolean", DefaultsValue(true), Step::intro, false, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        build(testCase.stored);
        EXPECT_EQ(machine->currentStep(), testCase.shown);
        EXPECT_EQ(machine->canGoBack(), testCase.canGoBack);
        EXPECT_EQ(machine->progressIndex(), testCase.progress);
        EXPECT_EQ(machine->transitionDirection(), Direction::forward);
    }
}

TEST_F(WelcomeStepMachineTest, EachActionStoresItsStepAtOnceAfterSettingTheDirection)
{
    struct Case {
        const char* name;
        std::string stored;
        std::function<void(WelcomeStepMachine&)> action;
        std::string storedAfter;
        std::vector<Change> changes;
    };
    const auto intro = [](WelcomeStepMachine& flow) { flow.advanceFromIntro(); };
    const auto shortcuts = [](WelcomeStepMachine& flow) { flow.advanceFromShortcuts(); };
    const auto back = [](WelcomeStepMachine& flow) { flow.moveBack(); };
    const std::vector<Case> cases {
        { "intro continues", "intro", intro, "shortcuts", { { Step::shortcuts, Direction::forward, true } } },
        { "an unknown step continues as the intro", "bogus", intro, "shortcuts", { { Step::shortcuts, Direction::forward, true } } },
        { "shortcuts continue", "shortcuts", shortcuts, "permissions", { { Step::permissions, Direction::forward, true } } },
        { "back from shortcuts", "shortcuts", back, "intro", { { Step::intro, Direction::backward, true } } },
        { "back from permissions", "permissions", back, "shortcuts", { { Step::shortcuts, Direction::backward, true } } },
        { "back on the intro", "intro", back, "intro", {} },
        { "back on an unknown step", "bogus", back, "bogus", {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        build(DefaultsValue(testCase.stored));
        changes.clear();
        testCase.action(*machine);
        EXPECT_EQ(machine->currentStepRawValue(), testCase.storedAfter);
        EXPECT_EQ(storedOnDisk(), testCase.storedAfter);
        EXPECT_EQ(changes, testCase.changes);
        if (!testCase.changes.empty()) {
            EXPECT_EQ(machine->transitionDirection(), testCase.changes.back().direction);
        }
        EXPECT_EQ(completions, 0);
    }
}

TEST_F(WelcomeStepMachineTest, ContinueOnPermissionsCompletesOnlyWithBothAllowed)
{
    struct Case {
        const char* name;
        bool screen;
        bool input;
        bool completes;
    };
    const std::vector<Case> cases {
        { "neither", false, false, false },
        { "screen recording only", true, false, false },
        { "input access only", false, true, false },
        { "both", true, true, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        completions = 0;
        build(DefaultsValue(std::string("permissions")));
        allow(false, false);
        // The user went to grant screen recording and came back.
        permissions->requestScreenRecordingAccess();
        desktop.finishRefreshes();
        ASSERT_TRUE(permissions->screenRecordingFlowStarted());
        allow(testCase.screen, testCase.input);
        changes.clear();
        machine->advanceFromPermissions();
        EXPECT_EQ(completions, testCase.completes ? 1 : 0);
        EXPECT_EQ(storedOnDisk(), testCase.completes ? "intro" : "permissions");
        EXPECT_EQ(machine->currentStep(), testCase.completes ? Step::intro : Step::permissions);
        EXPECT_EQ(permissions->screenRecordingFlowStarted(), !testCase.completes);
        // Completion goes back to the introduction without an animation: the window is going.
        const std::vector<Change> completion { { Step::intro, Direction::forward, false } };
        EXPECT_EQ(changes, testCase.completes ? completion : std::vector<Change> {});
    }
}

TEST_F(WelcomeStepMachineTest, OnAWaylandDesktopContinueWaitsForThePortalsAnswerAndNotForTheWithheldInput)
{
    using Status = ScreenRecorderControl::PermissionStatus;
    struct Case {
        const char* name;
        std::optional<Status> dialogAnswer;
        std::optional<std::string> unavailableReason;
        bool completes;
    };
    const std::vector<Case> cases {
        { "granted in the dialog", Status::granted, std::nullopt, true },
        { "refused in the dialog", Status::denied, std::nullopt, false },
        // Nothing can be granted there: the row says why, and the person goes on to what works.
        { "no screen cast portal", std::nullopt, "This desktop offers no screen sharing portal.", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        completions = 0;
        desktop.recorderStatus = Status::notDetermined;
        desktop.unavailableReason = std::nullopt;
        desktop.inputFollowable = true;
        desktop.asksTheDesktop = true;
        desktop.withholdsInput = true;
        build(DefaultsValue(std::string("permissions")));
        machine->viewDidAppear();
        if (!testCase.unavailableReason) {
            machine->advanceFromPermissions();
            EXPECT_EQ(completions, 0);
        }
        desktop.unavailableReason = testCase.unavailableReason;
        desktop.nextProbe = testCase.dialogAnswer;
        permissions->requestScreenRecordingAccess();
        desktop.finishRefreshes();
        machine->advanceFromPermissions();
        EXPECT_EQ(completions, testCase.completes ? 1 : 0);
        EXPECT_EQ(storedOnDisk(), testCase.completes ? "intro" : "permissions");
    }
}

TEST_F(WelcomeStepMachineTest, CompletionRunsOnceWhenContinueIsClickedTwice)
{
    build(DefaultsValue(std::string("permissions")));
    allow(true, true);
    machine->advanceFromPermissions();
    machine->advanceFromPermissions();
    machine->finishOnboarding();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(storedOnDisk(), "intro");

    // The next presentation starts at the introduction, and can complete again.
    build();
    EXPECT_EQ(machine->currentStep(), Step::intro);
    machine->finishOnboarding();
    EXPECT_EQ(completions, 2);
}

TEST_F(WelcomeStepMachineTest, ANewViewResumesTheStoredStepWithNothingOfTheLastOnesOwnState)
{
    build(DefaultsValue(std::string("shortcuts")));
    recorder->toggleRecording(Target::area);
    machine->advanceFromShortcuts();
    recorder->toggleRecording(Target::toolbar);
    ASSERT_TRUE(recorder->recording());

    desktop.preflight = true;
    build();
    EXPECT_EQ(machine->currentStep(), Step::permissions);
    EXPECT_TRUE(machine->canGoBack());
    EXPECT_EQ(machine->transitionDirection(), Direction::forward);
    EXPECT_EQ(recorder->recording(), std::nullopt);
    EXPECT_EQ(keys->activeCount(), 0u);
    // Screen recording reads as needing access until the view shows and reads it.
    EXPECT_EQ(permissions->screenRecordingPermissionStatus().displayStatus, Display::needsAccess);
    machine->viewDidAppear();
    EXPECT_EQ(permissions->screenRecordingPermissionStatus().displayStatus, Display::allowed);
}

TEST_F(WelcomeStepMachineTest, LeavingTheShortcutsStepEndsListeningAndRegistersTheHotKeysAgain)
{
    struct Case {
        const char* name;
        std::function<void(WelcomeStepMachine&)> leave;
    };
    const std::vector<Case> cases {
        { "continuing", [](WelcomeStepMachine& flow) { flow.advanceFromShortcuts(); } },
        { "going back", [](WelcomeStepMachine& flow) { flow.moveBack(); } },
        { "the window closing", [](WelcomeStepMachine& flow) { flow.viewDidDisappear(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        build(DefaultsValue(std::string("shortcuts")));
        recorder->toggleRecording(Target::area);
        // A refused combination leaves a message under the slot.
        keys->keyDown(0, 0);
        ASSERT_TRUE(recorder->isRecording(Target::area));
        ASSERT_TRUE(recorder->errorMessage(Target::area));
        hotkeys->calls.clear();
        testCase.leave(*machine);
        EXPECT_EQ(recorder->recording(), std::nullopt);
        EXPECT_EQ(keys->activeCount(), 0u);
        ASSERT_FALSE(hotkeys->calls.empty());
        EXPECT_EQ(hotkeys->calls.back(), "resume");
        // Leaving the step forgets its message; closing the window leaves the step as it is.
        EXPECT_EQ(recorder->errorMessage(Target::area).has_value(), machine->currentStep() == Step::shortcuts);
    }
}

TEST_F(WelcomeStepMachineTest, GoingBackToTheShortcutsStepStartsNoListening)
{
    build(DefaultsValue(std::string("permissions")));
    hotkeys->calls.clear();
    machine->moveBack();
    EXPECT_EQ(machine->currentStep(), Step::shortcuts);
    EXPECT_EQ(recorder->recording(), std::nullopt);
    EXPECT_EQ(keys->activeCount(), 0u);
    EXPECT_EQ(std::count(hotkeys->calls.begin(), hotkeys->calls.end(), "suspend"), 0);
}

TEST_F(WelcomeStepMachineTest, ThePermissionsAreReadAgainOnArrivalAndOnActivationOnlyOnThePermissionsStep)
{
    struct Case {
        const char* name;
        std::string stored;
        bool readsAgain;
    };
    const std::vector<Case> cases {
        { "intro", "intro", false },
        { "shortcuts", "shortcuts", false },
        { "permissions", "permissions", true },
        { "an unknown step", "bogus", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        build(DefaultsValue(testCase.stored));
        allow(false, false);
        desktop.preflight = true;
        desktop.inputFollowable = true;
        machine->applicationDidBecomeActive();
        EXPECT_EQ(permissions->bothAllowed(), testCase.readsAgain);
    }

    // Arriving on the step reads them too.
    build(DefaultsValue(std::string("shortcuts")));
    allow(false, false);
    desktop.preflight = true;
    desktop.inputFollowable = true;
    machine->advanceFromShortcuts();
    EXPECT_TRUE(permissions->bothAllowed());
}

TEST_F(WelcomeStepMachineTest, AStepThatCannotBeWrittenIsLoggedAndTheFlowGoesOnInMemory)
{
    build(DefaultsValue(std::string("intro")));
    // A folder where the suite's file belongs: every write of the suite now fails.
    std::filesystem::remove(file());
    std::filesystem::create_directories(file() / "taken");
    EXPECT_THROW(preferences->set("probe", true), Error);
    machine->advanceFromIntro();
    EXPECT_EQ(machine->currentStep(), Step::shortcuts);
    EXPECT_TRUE(machine->canGoBack());
    machine->moveBack();
    EXPECT_EQ(machine->currentStep(), Step::intro);
    EXPECT_EQ(changes.size(), 2u);
}

}
