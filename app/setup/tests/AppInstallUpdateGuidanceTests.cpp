#include "app/setup/AppInstallUpdateGuidance.h"

#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <gtest/gtest.h>

#include "tests/support/TemporaryDirectory.h"

namespace appInstallUpdateGuidanceTests {

using namespace kestrovane;

namespace {

using Guidance = AppInstallUpdateGuidance;
using Failure = AppInstallPromptPolicy::UpdateFailure;

struct GuidanceWorld {
    ManualClock clock;
    MainExecutor executor { clock };
    bool modal = false;
    bool recording = false;
    bool exporting = false;
    int answer = AppInstallPresentationKind::firstButtonResponse;
    std::vector<AppInstallPresentationKind> presented;
    std::vector<Url> opened;
    const AppInstallRoots roots { .systemRoot = Url::fileUrl("/srv/fixture/system") };

    Guidance::Environment environment()
    {
        return {
            .executor = &executor,
            .isModalWindowShowing = [this] { return modal; },
            .isRecordingLifecycleOccupied = [this] { return recording; },
            .isExportWriting = [this] { return exporting; },
            .present = [this](const AppInstallPresentationKind& kind) {
                presented.push_back(kind);
                return answer;
            },
            .openFolder = [this](const Url& folder) { opened.push_back(folder); },
            .roots = roots,
        };
    }

    // Lets the guidance's waits run, one idle check at a time.
    void pass(double seconds)
    {
        for (double passed = 0; passed < seconds - 1e-9; passed += Guidance::idleCheckSeconds) {
            clock.advance(Guidance::idleCheckSeconds);
            executor.runUntilIdle();
        }
    }
};

Guidance::UpdateError updaterError(long long code)
{
    return { std::string(Guidance::updaterErrorDomain), code };
}

TEST(AppInstallUpdateGuidance, OnlyTheUpdatersImageAndTranslocationCodesAreFailures)
{
    struct Case {
        std::string name;
        std::optional<std::string_view> domain;
        std::optional<long long> code;
        std::optional<Failure> expected;
    };
    const std::vector<Case> cases = {
        { "disk image", Guidance::updaterErrorDomain, 1003, Failure::runningFromDiskImage },
        { "translocated", Guidance::updaterErrorDomain, 1005, Failure::runningTranslocated },
        { "another code", Guidance::updaterErrorDomain, 1004, std::nullopt },
        { "no code", Guidance::updaterErrorDomain, std::nullopt, std::nullopt },
        { "another domain", "NSCocoaErrorDomain", 1003, std::nullopt },
        { "no domain", std::nullopt, 1003, std::nullopt },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(Guidance::failure(test.domain, test.code), test.expected);
    }
}

TEST(AppInstallUpdateGuidance, ARefusedCheckShowsTheGuidanceAtTheFirstIdleCheck)
{
    for (const long long code : { Guidance::runningFromDiskImageCode, Guidance::runningTranslocatedCode }) {
        SCOPED_TRACE(code);
        GuidanceWorld world;
        Guidance guidance(world.environment());
        guidance.beginUserCycle();
        guidance.finishedUserCycle(updaterError(code));
        world.executor.runUntilIdle();
        EXPECT_TRUE(world.presented.empty());
        world.pass(Guidance::idleCheckSeconds);
        EXPECT_EQ(world.presented, std::vector { AppInstallPresentationKind::finder() });
        EXPECT_EQ(world.opened, std::vector { world.roots.systemRoot });
        EXPECT_FALSE(guidance.isPresentationPending());
    }
}

TEST(AppInstallUpdateGuidance, ABusyApplicationDelaysTheGuidanceUntilItsDeadline)
{
    struct Case {
        std::string name;
        bool GuidanceWorld::*busy;
    };
    for (const auto& test : { Case { "modal window", &GuidanceWorld::modal }, Case { "recording", &GuidanceWorld::recording },
             Case { "export", &GuidanceWorld::exporting } }) {
        SCOPED_TRACE(test.name);
        GuidanceWorld world;
        world.answer = AppInstallPresentationKind::firstButtonResponse + 1;
        Guidance guidance(world.environment());
        world.*test.busy = true;
        guidance.beginUserCycle();
        guidance.finishedUserCycle(updaterError(1003));
        world.pass(10);
        EXPECT_TRUE(world.presented.empty());
        world.*test.busy = false;
        world.pass(Guidance::idleCheckSeconds);
        EXPECT_EQ(world.presented.size(), 1u);
        // "Not Now" opens nothing.
        EXPECT_TRUE(world.opened.empty());
    }

    GuidanceWorld late;
    Guidance guidance(late.environment());
    late.modal = true;
    guidance.beginUserCycle();
    guidance.finishedUserCycle(updaterError(1005));
    late.pass(Guidance::deadlineSeconds);
    EXPECT_FALSE(guidance.isPresentationPending());
    late.modal = false;
    late.pass(1);
    EXPECT_TRUE(late.presented.empty());
}

TEST(AppInstallUpdateGuidance, OtherEndingsShowNothing)
{
    struct Case {
        std::string name;
        bool begins;
        std::optional<Guidance::UpdateError> error;
    };
    const std::vector<Case> cases = {
        { "success", true, std::nullopt },
        { "another error", true, updaterError(1001) },
        { "another domain", true, Guidance::UpdateError { "NSURLErrorDomain", 1003 } },
        { "no cycle was begun", false, updaterError(1003) },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GuidanceWorld world;
        Guidance guidance(world.environment());
        if (test.begins)
            guidance.beginUserCycle();
        guidance.finishedUserCycle(test.error);
        EXPECT_FALSE(guidance.isPresentationPending());
        world.pass(1);
        EXPECT_TRUE(world.presented.empty());
    }
}

TEST(AppInstallUpdateGuidance, OnePendingGuidanceAtATimeAndEveryRefusalShowsItAgain)
{
    GuidanceWorld world;
    world.answer = 0;
    Guidance guidance(world.environment());
    world.recording = true;
    for (int cycle = 0; cycle < 2; ++cycle) {
        guidance.beginUserCycle();
        guidance.finishedUserCycle(updaterError(1003));
    }
    EXPECT_EQ(guidance.policy().nextManualSequence, 2u);
    world.recording = false;
    world.pass(1);
    EXPECT_EQ(world.presented.size(), 1u);

    // A cycle that begins while another runs reuses it: one finish ends both.
    guidance.beginUserCycle();
    guidance.beginUserCycle();
    EXPECT_EQ(guidance.policy().nextManualSequence, 3u);
    guidance.finishedUserCycle(updaterError(1005));
    guidance.finishedUserCycle(updaterError(1005));
    world.pass(1);
    EXPECT_EQ(world.presented.size(), 2u);
}

TEST(AppInstallUpdateGuidance, AGuidanceThatGoesAwayDropsItsPendingAlert)
{
    GuidanceWorld world;
    {
        Guidance guidance(world.environment());
        guidance.beginUserCycle();
        guidance.finishedUserCycle(updaterError(1003));
    }
    world.pass(1);
    EXPECT_TRUE(world.presented.empty());
}

TEST(AppInstallUpdateGuidance, AnExportLeaseOfTheSharedRegistryDelaysTheGuidance)
{
    GuidanceWorld world;
    auto environment = world.environment();
    environment.isExportWriting = nullptr;
    Guidance guidance(environment);
    test::TemporaryDirectory folder;
    auto& registry = ExportOutputPathRegistry::shared();
    auto lease = registry.withState([&](auto& state) { return state.acquire(Url::fileUrl((folder / "out.mp4").string())); });
    ASSERT_TRUE(lease);
    guidance.beginUserCycle();
    guidance.finishedUserCycle(updaterError(1003));
    world.pass(1);
    EXPECT_TRUE(world.presented.empty());
    registry.withState([&](auto& state) { return state.release(*lease); });
    world.pass(Guidance::idleCheckSeconds);
    EXPECT_EQ(world.presented.size(), 1u);
}

}

}
