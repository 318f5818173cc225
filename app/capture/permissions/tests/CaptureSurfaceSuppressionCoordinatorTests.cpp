#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <gtest/gtest.h>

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

}
