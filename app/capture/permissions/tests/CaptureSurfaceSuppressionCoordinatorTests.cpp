#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace kestrovane::captureSurfaceSuppressionCoordinatorTests {

using namespace kestrovane;

namespace {

using WindowIDs = std::vector<CaptureSurfaceSuppressionCoordinator::WindowID>;

struct SuppressionFixture {
    ManualClock clock;
    MainExecutor mainExecutor { clock };
    std::shared_ptr<CaptureSurfaceSuppressionCoordinator> coordinator = CaptureSurfaceSuppressionCoordinator::make(mainExecutor);
    std::vector<bool> statusItemCalls;

    SuppressionFixture()
    {
        coordinator->setMenuBarStatusItemHook([this](bool suppressed) { statusItemCalls.push_back(suppressed); });
        coordinator->registerWindow(101);
        coordinator->registerWindow(102);
    }
};

}

TEST(CaptureSurfaceSuppressionCoordinatorTests, ARecordingAndAScreenshotTokenTogether)
{
    SuppressionFixture fixture;
    auto& coordinator = *fixture.coordinator;
    int changes = 0;
    auto connection = coordinator.excludedWindowsChanged().connect([&] { ++changes; });

    coordinator.refresh("before any capture");
    EXPECT_TRUE(coordinator.excludedWindows().empty());

    auto recording = coordinator.begin(false);
    EXPECT_EQ(coordinator.excludedWindows(), (WindowIDs { 101, 102 }));
    EXPECT_EQ(coordinator.activeTokens().at(recording.id()), CaptureSurfaceSuppressionCoordinator::ActiveToken { false });
    EXPECT_TRUE(fixture.statusItemCalls.empty());

    auto screenshot = coordinator.begin(true);
    EXPECT_EQ(coordinator.activeTokens().size(), 2u);
    EXPECT_EQ(fixture.statusItemCalls, std::vector<bool> { true });
    EXPECT_TRUE(coordinator.isMenuBarStatusItemSuppressed());

    screenshot.end();
    EXPECT_TRUE(screenshot.isEnded());
    EXPECT_EQ(fixture.statusItemCalls, (std::vector<bool> { true, false }));
    EXPECT_EQ(coordinator.excludedWindows(), (WindowIDs { 101, 102 }));
    screenshot.end();
    EXPECT_EQ(fixture.statusItemCalls.size(), 2u);

    recording.end();
    EXPECT_TRUE(coordinator.activeTokens().empty());
    EXPECT_TRUE(coordinator.excludedWindows().empty());
    EXPECT_EQ(fixture.statusItemCalls.size(), 2u);
    EXPECT_EQ(changes, 2);
}

TEST(CaptureSurfaceSuppressionCoordinatorTests, AWindowShownDuringACaptureIsExcludedFromTheNextRefresh)
{
    SuppressionFixture fixture;
    auto& coordinator = *fixture.coordinator;
    auto token = coordinator.begin(false);
    coordinator.registerWindow(103);
    EXPECT_EQ(coordinator.excludedWindows(), (WindowIDs { 101, 102 }));
    token.refresh("overlay shown");
    EXPECT_EQ(coordinator.excludedWindows(), (WindowIDs { 101, 102, 103 }));
    coordinator.unregisterWindow(102);
    EXPECT_EQ(coordinator.excludedWindows(), (WindowIDs { 101, 103 }));
    token.end();
    EXPECT_TRUE(coordinator.excludedWindows().empty());
}

TEST(CaptureSurfaceSuppressionCoordinatorTests, ATokenReleasedWithoutEndingEndsOnTheMainThread)
{
    SuppressionFixture fixture;
    auto& coordinator = *fixture.coordinator;
    {
        auto token = coordinator.begin(true);
        std::thread([token = std::move(token)] { }).join();
    }
    EXPECT_EQ(coordinator.activeTokens().size(), 1u);
    fixture.mainExecutor.runUntilIdle();
    EXPECT_TRUE(coordinator.activeTokens().empty());
    EXPECT_TRUE(coordinator.excludedWindows().empty());
    EXPECT_EQ(fixture.statusItemCalls, (std::vector<bool> { true, false }));
}

TEST(CaptureSurfaceSuppressionCoordinatorTests, ATokenWhoseCoordinatorIsGoneEndsWithoutEffect)
{
    ManualClock clock;
    MainExecutor mainExecutor { clock };
    auto coordinator = CaptureSurfaceSuppressionCoordinator::make(mainExecutor);
    auto token = coordinator->begin(false);
    coordinator.reset();
    EXPECT_TRUE(token.coordinator().expired());
    token.refresh("nobody listens");
    token.end();
    EXPECT_TRUE(token.isEnded());
    EXPECT_EQ(mainExecutor.runUntilIdle(), 0u);
}

TEST(CaptureSurfaceSuppressionCoordinatorTests, AWindowSetReadOnlyIsCapturableUntilTheNextRefreshOfACapture)
{
    SuppressionFixture fixture;
    auto& coordinator = *fixture.coordinator;
    int changes = 0;
    auto connection = coordinator.excludedWindowsChanged().connect([&] { ++changes; });

    // Outside a capture nothing is excluded, and a refresh keeps it so.
    coordinator.setSharingReadOnly(101);
    coordinator.refresh("configured");
    EXPECT_TRUE(coordinator.excludedWindows().empty());
    EXPECT_EQ(changes, 0);

    auto token = coordinator.begin(false);
    coordinator.setSharingReadOnly(101);
    EXPECT_EQ(coordinator.excludedWindows(), WindowIDs { 102 });
    coordinator.setSharingReadOnly(103);
    coordinator.refresh("configured");
    EXPECT_EQ(coordinator.excludedWindows(), (WindowIDs { 102, 101 }));
    EXPECT_EQ(changes, 3);

    token.end();
    EXPECT_TRUE(coordinator.excludedWindows().empty());
}

namespace {

// Runs one step of a suppression sequence: "begin NAME true|false", "end NAME", "drop NAME" (released
// without end), "add ID", "remove ID", "set ID none|readOnly", "refresh" or "turn" (one pass of the
// main executor).
struct SequenceRunner {
    SuppressionFixture& fixture;
    std::map<std::string, std::optional<CaptureSurfaceSuppressionToken>> tokens;

    void run(const std::string& step)
    {
        std::istringstream words(step);
        std::string verb, subject, argument;
        words >> verb >> subject >> argument;
        auto& coordinator = *fixture.coordinator;
        auto window = [&] { return static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(std::stoul(subject)); };
        if (verb == "begin")
            tokens[subject].emplace(coordinator.begin(argument == "true"));
        else if (verb == "end")
            tokens.at(subject)->end();
        else if (verb == "drop")
            tokens.at(subject).reset();
        else if (verb == "add")
            coordinator.registerWindow(window());
        else if (verb == "remove")
            coordinator.unregisterWindow(window());
        else if (verb == "set")
            coordinator.setSharingType(window(), argument == "none" ? WindowSharingType::none : WindowSharingType::readOnly);
        else if (verb == "refresh")
            coordinator.refresh("step");
        else if (verb == "turn")
            fixture.mainExecutor.runUntilIdle();
        else
            FAIL() << "unknown step " << step;
    }
};

}

TEST(CaptureSurfaceSuppressionCoordinatorTests, TheStatusItemAndEveryWindowFollowTheTokensStillActive)
{
    struct Step {
        std::string action;
        bool statusItemHidden;
        WindowIDs excluded;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<bool> statusItemCalls;
    };
    const Case cases[] = {
        { "a screenshot during a recording",
            { { "begin recording false", false, { 101, 102 } }, { "begin shot true", true, { 101, 102 } }, { "end shot", false, { 101, 102 } },
                { "end recording", false, {} } },
            { true, false } },
        { "the recording ends before the screenshot",
            { { "begin shot true", true, { 101, 102 } }, { "begin recording false", true, { 101, 102 } }, { "end recording", true, { 101, 102 } },
                { "end shot", false, {} } },
            { true, false } },
        { "two tokens that hide the status item",
            { { "begin a true", true, { 101, 102 } }, { "begin b true", true, { 101, 102 } }, { "end a", true, { 101, 102 } }, { "end b", false, {} } },
            { true, false } },
        { "a window shown mid-period is excluded only after a refresh",
            { { "begin a false", false, { 101, 102 } }, { "add 103", false, { 101, 102 } }, { "refresh", false, { 101, 102, 103 } },
                { "end a", false, {} } },
            {} },
        { "a window changed by other code gets its state from before the period",
            { { "set 102 none", false, { 102 } }, { "begin a true", true, { 102, 101 } }, { "set 101 readOnly", true, { 102 } },
                { "set 102 readOnly", true, {} }, { "refresh", true, { 101, 102 } }, { "end a", false, { 102 } } },
            { true, false } },
        { "ending twice changes nothing more",
            { { "begin a true", true, { 101, 102 } }, { "end a", false, {} }, { "end a", false, {} }, { "refresh", false, {} } }, { true, false } },
        { "the last token dropped without end restores after one executor turn",
            { { "begin a false", false, { 101, 102 } }, { "begin b true", true, { 101, 102 } }, { "end a", true, { 101, 102 } },
                { "drop b", true, { 101, 102 } }, { "turn", false, {} } },
            { true, false } },
        { "a window closed mid-period is skipped, and its number's next window keeps its own state",
            { { "begin a false", false, { 101, 102 } }, { "remove 102", false, { 101 } }, { "add 102", false, { 101 } },
                { "set 102 none", false, { 101, 102 } }, { "end a", false, { 102 } } },
            {} },
        { "refresh without a token does nothing", { { "add 103", false, {} }, { "refresh", false, {} } }, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SuppressionFixture fixture;
        SequenceRunner runner { fixture, {} };
        for (const auto& step : testCase.steps) {
            SCOPED_TRACE(step.action);
            runner.run(step.action);
            EXPECT_EQ(fixture.coordinator->isMenuBarStatusItemSuppressed(), step.statusItemHidden);
            EXPECT_EQ(fixture.coordinator->excludedWindows(), step.excluded);
            // Excluded exactly when its sharing type is none; a closed window has none at all.
            for (const auto window : { 101u, 102u, 103u }) {
                const bool excluded = std::ranges::find(step.excluded, window) != step.excluded.end();
                if (const auto type = fixture.coordinator->sharingType(window))
                    EXPECT_EQ(*type, excluded ? WindowSharingType::none : WindowSharingType::readOnly) << window;
                else
                    EXPECT_FALSE(excluded) << window;
            }
        }
        EXPECT_EQ(fixture.statusItemCalls, testCase.statusItemCalls);
    }
}

TEST(CaptureSurfaceSuppressionCoordinatorTests, EveryChangeOfTheExcludedSetIsPublishedAndOnlyOurWindowsHaveASharingType)
{
    ManualClock clock;
    MainExecutor mainExecutor { clock };
    std::vector<WindowIDs> published;
    auto coordinator = CaptureSurfaceSuppressionCoordinator::make(mainExecutor, [&](const WindowIDs& windows) { published.push_back(windows); });
    coordinator->registerWindow(7);
    coordinator->registerWindow(8);
    coordinator->setSharingType(9, WindowSharingType::none);
    EXPECT_EQ(coordinator->sharingType(9), std::nullopt);
    auto token = coordinator->begin(false);
    coordinator->refresh("nothing new");
    coordinator->unregisterWindow(8);
    token.end();
    EXPECT_EQ(published, (std::vector<WindowIDs> { { 7, 8 }, { 7 }, {} }));
}

}

namespace kestrovane::captureSurfaceSuppressionCoordinatorTests {

TEST(CaptureSurfaceSuppressionCoordinatorTests, WindowsAreHiddenOnlyWhileATokenThatHidesThemIsActive)
{
    SuppressionFixture fixture;
    auto& coordinator = *fixture.coordinator;
    std::vector<std::pair<CaptureSurfaceSuppressionCoordinator::WindowID, bool>> calls;
    coordinator.setWindowHidingHook([&](CaptureSurfaceSuppressionCoordinator::WindowID window, bool hidden) { calls.emplace_back(window, hidden); });

    auto screenshot = coordinator.begin(false);
    EXPECT_TRUE(calls.empty());
    auto waylandRecording = coordinator.begin(false, true);
    EXPECT_EQ(calls, (decltype(calls) { { 101, true }, { 102, true } }));
    // A window put on the screen during the capture is hidden by the refresh that covers it; one that
    // closes is not shown again.
    coordinator.registerWindow(103);
    coordinator.refresh("new window");
    coordinator.unregisterWindow(102);
    EXPECT_EQ(coordinator.hiddenWindows(), (WindowIDs { 101, 103 }));
    calls.clear();
    waylandRecording.end();
    EXPECT_EQ(calls, (decltype(calls) { { 101, false }, { 103, false } }));
    EXPECT_TRUE(coordinator.hiddenWindows().empty());
    calls.clear();
    screenshot.end();
    EXPECT_TRUE(calls.empty());
}

}
