#include "app/editor/captions/generation/TranscriptionPreparationGate.h"

#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace transcriptionPreparationGateTests {

using namespace kestrovane;

namespace {

std::string describe(const TranscriptionAudioTracksOutcome& outcome)
{
    if (const auto* tracks = std::get_if<std::vector<TranscriptionAudioTrack>>(&outcome))
        return "tracks: " + std::to_string(tracks->size());
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const Error& error) {
        return error.code();
    } catch (...) {
        return "unknown error";
    }
}

// A gate on a manual clock whose loader runs only when the test says so and answers what it is told.
struct GateFixture {
    ManualClock clock;
    MainExecutor executor { clock };
    std::vector<std::function<void()>> background;
    std::shared_ptr<TranscriptionPreparationGate> gate
        = TranscriptionPreparationGate::make(executor, [this](std::function<void()> work) { background.push_back(std::move(work)); });
    std::vector<std::string> outcomes;
    std::stop_source caller;
    std::function<std::vector<TranscriptionAudioTrack>()> answer = [] { return std::vector<TranscriptionAudioTrack>(2); };
    // Whether the loader's token asked it to stop when it ran.
    std::optional<bool> loaderSawStop;

    void run(double timeout = 10)
    {
        gate->run(
            timeout,
            [this](std::stop_token token) {
                loaderSawStop = token.stop_requested();
                return answer();
            },
            caller.get_token(), [this, keep = gate](TranscriptionAudioTracksOutcome outcome) { outcomes.push_back(describe(outcome)); });
    }

    void finishLoading()
    {
        auto work = std::move(background);
        background.clear();
        for (auto& item : work)
            item();
        executor.runUntilIdle();
    }
    void elapse(double seconds)
    {
        clock.advance(seconds);
        executor.runUntilIdle();
    }
    void cancelCaller()
    {
        caller.request_stop();
        executor.runUntilIdle();
    }
};

}

TEST(TranscriptionPreparationGate, TheFirstOfLoaderTimerAndCancellationWins)
{
    using Event = std::function<void(GateFixture&)>;
    const Event load = [](GateFixture& fixture) { fixture.finishLoading(); };
    const Event fail = [](GateFixture& fixture) {
        fixture.answer = []() -> std::vector<TranscriptionAudioTrack> {
            throw TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidMedia);
        };
        fixture.finishLoading();
    };
    const Event timeOut = [](GateFixture& fixture) { fixture.elapse(10); };
    const Event cancel = [](GateFixture& fixture) { fixture.cancelCaller(); };
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::string outcome;
        // Whether the loader was asked to stop by the time it ran.
        bool loaderStopped;
    };
    const Case cases[] = {
        { "tracks before the time-out", { load, timeOut, cancel }, "tracks: 2", false },
        { "a failure before the time-out", { fail, timeOut, cancel }, "engine.invalidMedia", false },
        { "the time-out before the tracks", { timeOut, load, cancel }, "transcriptionStart.notReady", true },
        { "the caller cancelled before the tracks", { cancel, load, timeOut }, "cancelled", true },
        { "the caller cancelled after the time-out", { timeOut, cancel, load }, "transcriptionStart.notReady", true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        GateFixture fixture;
        fixture.run();
        fixture.elapse(9.999);
        EXPECT_TRUE(fixture.outcomes.empty());

        for (const auto& event : testCase.events)
            event(fixture);

        EXPECT_EQ(fixture.outcomes, std::vector<std::string> { testCase.outcome });
        EXPECT_EQ(fixture.loaderSawStop, testCase.loaderStopped);
        EXPECT_FALSE(fixture.executor.nextDeadline());
    }
}

TEST(TranscriptionPreparationGate, ACallerCancelledAlreadyStartsNothing)
{
    GateFixture fixture;
    fixture.caller.request_stop();

    fixture.run();

    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "cancelled" });
    EXPECT_TRUE(fixture.background.empty());
    EXPECT_FALSE(fixture.executor.nextDeadline());
}

TEST(TranscriptionPreparationGate, OnlyItsRunnerKeepsTheGateAlive)
{
    GateFixture fixture;
    const std::weak_ptr<TranscriptionPreparationGate> weakGate = fixture.gate;
    fixture.run();
    fixture.gate.reset();
    EXPECT_FALSE(weakGate.expired());

    fixture.finishLoading();

    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "tracks: 2" });
    EXPECT_TRUE(weakGate.expired());
}

TEST(TranscriptionPreparationGate, ACancellationFromAnotherThreadEndsTheWaitOnTheMainThread)
{
    GateFixture fixture;
    fixture.run();
    std::thread([&] { fixture.caller.request_stop(); }).join();

    EXPECT_TRUE(fixture.executor.runUntil([&] { return !fixture.outcomes.empty(); }, 5));

    EXPECT_EQ(fixture.outcomes, std::vector<std::string> { "cancelled" });
}

}
