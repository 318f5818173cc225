#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/state/tests/AppStateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kestrovane::appStateAutomationEditorLookupTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

const Uuid sessionA = *Uuid::fromString("5E55A000-0000-4000-8000-00000000000A");
const Uuid sessionB = *Uuid::fromString("5E55A000-0000-4000-8000-00000000000B");
const std::string movie = "/tmp/Recordings/Take 1.mov";

// The automation state over editor windows the test fills with real editors.
struct LookupFixture {
    // First, so that the editors the windows still hold go before their executor.
    EditorSurroundings editors;
    AppStateFixture surroundings;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    RecordingEditorWindows& windows = surroundings.editorWindows;
    // The executor's continuous time of every lookup, in milliseconds since the test began.
    std::vector<int> lookupTimes;
    // Runs after the lookup of that index (0: the first, immediate one).
    std::function<void(std::size_t lookup)> afterLookup;
    const double startedAt = surroundings.clock.continuousNow();

    LookupFixture()
    {
        windows.afterLookup = [this] {
            lookupTimes.push_back(static_cast<int>(std::lround((surroundings.clock.continuousNow() - startedAt) * 1000)));
            if (afterLookup)
                afterLookup(lookupTimes.size() - 1);
        };
    }

    std::shared_ptr<EditorViewModel> openEditor(const Uuid& session) { return editors.open(makeProject(*editors.preferences.defaults), true, false, session); }

    // Lets the clock run in 10 ms steps, running what falls due, until nothing waits any more.
    void runPolls()
    {
        surroundings.executor.runUntilIdle();
        for (int step = 0; step < 1000 && surroundings.executor.nextDeadline(); ++step) {
            surroundings.clock.advance(0.01);
            surroundings.executor.runUntilIdle();
        }
    }
};

// What a wait answered, and how often.
struct Answer {
    int calls = 0;
    std::shared_ptr<EditorViewModel> editor;
};

AppStateAutomation::EditorWait recordInto(Answer& answer)
{
    return [&answer](std::shared_ptr<EditorViewModel> editor) {
        ++answer.calls;
        answer.editor = std::move(editor);
    };
}

}

TEST(AppStateAutomationEditorLookup, WaitsLookOnceThenEvery50MillisecondsUntilTheirTimeOut)
{
    struct Case {
        const char* name;
        std::optional<Uuid> session;
        int timeout;
        // The first lookup that sees the editor (0: the immediate one); none: never.
        std::optional<std::size_t> appearsAt;
        std::vector<int> expectedLookups;
        bool found;
    };
    const Case cases[] = {
        { "an existing editor", sessionA, 2000, 0, { 0 }, true },
        { "a time-out of 0", sessionA, 0, std::nullopt, { 0 }, false },
        { "a negative time-out", sessionA, -50, std::nullopt, { 0 }, false },
        { "a time-out of one poll", sessionA, 50, std::nullopt, { 0, 50 }, false },
        { "a time-out between two polls", sessionA, 120, std::nullopt, { 0, 50, 100, 150 }, false },
        { "an editor registered meanwhile", sessionA, 2000, 3, { 0, 50, 100, 150 }, true },
        { "the frontmost editor at a later poll", std::nullopt, 3000, 2, { 0, 50, 100 }, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LookupFixture fixture;
        auto editor = fixture.openEditor(sessionA);
        const auto registerEditor = [&] {
            if (testCase.session)
                fixture.windows.registeredEditors[*testCase.session] = editor;
            else
                fixture.windows.frontmost = editor;
        };
        if (testCase.appearsAt == 0u)
            registerEditor();
        fixture.afterLookup = [&](std::size_t lookup) {
            if (testCase.appearsAt && lookup + 1 == *testCase.appearsAt)
                registerEditor();
        };
        Answer answer;
        fixture.state->automationWaitForEditorViewModel(testCase.session, testCase.timeout, recordInto(answer));
        if (testCase.expectedLookups.size() == 1) {
            // Answered before anything was posted.
            EXPECT_EQ(answer.calls, 1);
            EXPECT_FALSE(fixture.surroundings.executor.nextDeadline());
        }
        fixture.runPolls();
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(fixture.lookupTimes, testCase.expectedLookups);
        EXPECT_EQ(answer.editor, testCase.found ? editor : nullptr);
    }
}

TEST(AppStateAutomationEditorLookup, AWindowWhoseModelIsGoneIsPolledAgain)
{
    LookupFixture fixture;
    // The window is registered, but its model is gone.
    fixture.windows.registeredEditors[sessionA] = nullptr;
    auto reopened = fixture.openEditor(sessionA);
    fixture.afterLookup = [&](std::size_t lookup) {
        if (lookup == 1)
            fixture.windows.registeredEditors[sessionA] = reopened;
    };
    Answer answer;
    fixture.state->automationWaitForEditorViewModel(sessionA, 2000, recordInto(answer));
    fixture.runPolls();
    EXPECT_EQ(fixture.lookupTimes, (std::vector<int> { 0, 50, 100 }));
    EXPECT_EQ(answer.editor, reopened);
}

TEST(AppStateAutomationEditorLookup, TheSourceVideoWaitAsksForThatFileUntilItsTimeOut)
{
    LookupFixture fixture;
    Answer answer;
    fixture.state->automationWaitForEditorViewModel(Url::fileUrl(movie), 10000, recordInto(answer));
    fixture.runPolls();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.editor, nullptr);
    ASSERT_EQ(fixture.lookupTimes.size(), 201u);
    EXPECT_EQ(fixture.lookupTimes.back(), 10000);
    EXPECT_EQ(fixture.windows.lookups.front(), "source " + movie);
}

TEST(AppStateAutomationEditorLookup, AWaitEndsQuietlyWhenTheStateIsGone)
{
    LookupFixture fixture;
    Answer answer;
    fixture.state->automationWaitForEditorViewModel(sessionA, 2000, recordInto(answer));
    fixture.state.reset();
    fixture.runPolls();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.editor, nullptr);
    EXPECT_EQ(fixture.lookupTimes, std::vector<int> { 0 });
}

namespace {

struct LookupAnswer {
    int calls = 0;
    EditorViewModel* editor = nullptr;
    std::optional<AutomationCommandError::Kind> error;
};

AutomationHandlerCompletion<EditorViewModel*> recordLookupInto(LookupAnswer& answer)
{
    return [&answer](AutomationHandlerResult<EditorViewModel*> result) {
        ++answer.calls;
        try {
            answer.editor = result.take();
        } catch (const AutomationCommandError& error) {
            answer.error = error.kind();
        }
    };
}

}

TEST(AppStateAutomationEditorLookup, AwaitingRecordingOutputFailsAtOnceWithoutPolling)
{
    LookupFixture fixture;
    fixture.windows.frontmost = fixture.openEditor(sessionA);
    fixture.state->automationBinding().awaitRecordingOutput();
    LookupAnswer answer;
    fixture.state->automationEditorViewModel(recordLookupInto(answer));
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.error, AutomationCommandError::Kind::noEditor);
    EXPECT_TRUE(fixture.windows.lookups.empty());
    EXPECT_FALSE(fixture.surroundings.executor.nextDeadline());
    EXPECT_TRUE(fixture.state->automationBinding().isAwaitingRecordingOutput());
}

TEST(AppStateAutomationEditorLookup, TheLookupWaitsForTheBindingsEditorAndPinsIt)
{
    struct Case {
        const char* name;
        std::function<void(AppState&)> bind;
        // Where the editor of session A shows up, after the first two lookups.
        std::function<void(RecordingEditorWindows&, const std::shared_ptr<EditorViewModel>&)> appear;
        std::string firstLookup;
        // Another editor is in front meanwhile, which only the frontmost lookup would take.
        bool otherInFront;
    };
    const Case cases[] = {
        { "an awaited source video", [](AppState& state) { state.automationBinding().awaitProject(Url::fileUrl(movie)); },
            [](RecordingEditorWindows& windows, const std::shared_ptr<EditorViewModel>& editor) { windows.editorsBySourceVideo[movie] = editor; },
            "source " + movie, true },
        { "a pending registration", [](AppState& state) { state.automationBinding().awaitProjectRegistration(sessionA); },
            [](RecordingEditorWindows& windows, const std::shared_ptr<EditorViewModel>& editor) { windows.registeredEditors[sessionA] = editor; },
            "session " + sessionA.string(), true },
        { "no project", [](AppState&) { },
            [](RecordingEditorWindows& windows, const std::shared_ptr<EditorViewModel>& editor) { windows.frontmost = editor; }, "frontmost", false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        LookupFixture fixture;
        auto editor = fixture.openEditor(sessionA);
        auto other = fixture.openEditor(sessionB);
        fixture.windows.registeredEditors[sessionB] = other;
        if (testCase.otherInFront)
            fixture.windows.frontmost = other;
        testCase.bind(*fixture.state);
        fixture.afterLookup = [&](std::size_t lookup) {
            if (lookup == 1)
                testCase.appear(fixture.windows, editor);
        };
        LookupAnswer answer;
        fixture.state->automationEditorViewModel(recordLookupInto(answer));
        EXPECT_EQ(answer.calls, 0);
        fixture.runPolls();
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.error, std::nullopt);
        EXPECT_EQ(answer.editor, editor.get());
        EXPECT_EQ(fixture.lookupTimes, (std::vector<int> { 0, 50, 100 }));
        EXPECT_EQ(fixture.windows.lookups.front(), testCase.firstLookup);
        const auto& binding = fixture.state->automationBinding();
        EXPECT_EQ(binding.projectID(), sessionA);
        EXPECT_FALSE(binding.isProjectRegistrationPending());
        EXPECT_FALSE(binding.sourceURLAwaitingReplacement());
        EXPECT_FALSE(binding.isAwaitingRecordingOutput());
    }
}

TEST(AppStateAutomationEditorLookup, AFailedLookupLeavesTheBindingAsItWas)
{
    LookupFixture fixture;
    fixture.state->automationBinding().awaitProjectRegistration(sessionB);
    fixture.windows.frontmost = fixture.openEditor(sessionA);
    LookupAnswer answer;
    fixture.state->automationEditorViewModel(recordLookupInto(answer));
    fixture.runPolls();
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.error, AutomationCommandError::Kind::noEditor);
    // One immediate lookup and 40 polls of 50 ms.
    ASSERT_EQ(fixture.lookupTimes.size(), 41u);
    EXPECT_EQ(fixture.lookupTimes.back(), 2000);
    EXPECT_EQ(fixture.state->automationBinding().projectID(), sessionB);
    EXPECT_TRUE(fixture.state->automationBinding().isProjectRegistrationPending());
}

}
