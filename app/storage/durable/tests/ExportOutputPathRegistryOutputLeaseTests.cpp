#include "app/storage/durable/ExportError.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"

#include "tests/support/TemporaryDirectory.h"

#include <barrier>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace exportOutputPathRegistryOutputLeaseTests {

using namespace kestrovane;

namespace fs = std::filesystem;

namespace {

using State = ExportOutputPathRegistry::State;
using Lease = ExportOutputPathRegistry::Lease;
using Spec = ExportOutputPathRegistry::ProtectedInputSpec;

Url urlOf(const std::string& path)
{
    return Url::fileUrl(path);
}

// A real folder: "Movies" with "clip.mov" in it, "Movies/inner" and a link "Inner" to it.
struct Folder {
    test::TemporaryDirectory directory;
    std::string root = fs::canonical(directory.path()).string();

    Folder()
    {
        directory.write("Movies/clip.mov", "frames");
        fs::create_directories(directory / "Movies/inner");
        fs::create_directory_symlink("Movies/inner", directory / "Inner");
    }

    std::string at(const std::string& relative) const { return root + "/" + relative; }
};

std::string thrownMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ExportError& error) {
        return error.message();
    }
    return "nothing thrown";
}

const std::string invalidDestination = "Choose a file path that isn’t an open source file, project, folder, package, or link.";

}

TEST(ExportOutputPathRegistryOutputLease, EverySpellingOfALeasedPathIsRefused)
{
    struct Case {
        const char* name;
        std::string second;
        std::optional<bool> caseSensitive;
        bool refused;
    };
    const std::vector<Case> cases {
        { "a dot segment", "Movies/./Caf\xC3\xA9.mp4", true, true },
        { "climbing through a real folder", "Movies/inner/../Caf\xC3\xA9.mp4", true, true },
        { "the other normalisation", "Movies/Cafe\xCC\x81.mp4", true, true },
        { "a link to the folder", "Inner/../Caf\xC3\xA9.mp4", true, true },
        { "other case, case-insensitive volume", "MOVIES/caf\xC3\xA9.MP4", false, true },
        { "other case, unknown volume", "movies/CAF\xC3\x89.mp4", std::nullopt, true },
        { "other case, case-sensitive volume", "Movies/caf\xC3\xA9.mp4", true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Folder folder;
        State state([&](const std::string&) { return testCase.caseSensitive; });
        ASSERT_TRUE(state.acquire(urlOf(folder.at("Movies/Caf\xC3\xA9.mp4"))));
        EXPECT_EQ(!state.acquire(urlOf(folder.at(testCase.second))).has_value(), testCase.refused);
    }
}

TEST(ExportOutputPathRegistryOutputLease, ClimbingOutOfALinkIsKeyedWhereTheKernelWrites)
{
    Folder folder;
    State state;
    // "Inner/.." is "Movies" for the kernel, not the folder that holds the link.
    auto lease = state.acquire(urlOf(folder.at("Inner/../out.mp4")));
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->canonicalPath, folder.at("Movies/out.mp4"));
    EXPECT_EQ(lease->requestedPath, folder.at("out.mp4"));
    EXPECT_FALSE(state.acquire(urlOf(folder.at("Movies/out.mp4"))));
    EXPECT_TRUE(state.acquire(urlOf(folder.at("out.mp4"))));

    // A protected source reached the same way is protected where it really is.
    ASSERT_TRUE(state.protectInput(urlOf(folder.at("Movies/clip.mov")), false));
    EXPECT_FALSE(state.acquire(urlOf(folder.at("Inner/../clip.mov"))));
}

TEST(ExportOutputPathRegistryOutputLease, IdentityCatchesHardLinksButNotMissingFiles)
{
    Folder folder;
    State state;
    ASSERT_TRUE(state.acquire(urlOf(folder.at("Movies/clip.mov"))));
    fs::create_hard_link(folder.at("Movies/clip.mov"), folder.at("second name.mov"));
    EXPECT_FALSE(state.acquire(urlOf(folder.at("second name.mov"))));
    EXPECT_TRUE(state.acquire(urlOf(folder.at("a.mp4"))));
    EXPECT_TRUE(state.acquire(urlOf(folder.at("b.mp4"))));
}

TEST(ExportOutputPathRegistryOutputLease, ProtectedFoldersAndTheOutputsInThem)
{
    {
        SCOPED_TRACE("outputs against protections");
        Folder folder;
        State state;
        ASSERT_TRUE(state.protectInput(urlOf(folder.at("Movies")), true));
        ASSERT_TRUE(state.protectInput(urlOf(folder.at("Movies/inner")), false));
        EXPECT_FALSE(state.acquire(urlOf(folder.at("Movies/out.mp4"))));
        EXPECT_FALSE(state.acquire(urlOf(folder.at("Movies"))));
        EXPECT_FALSE(state.acquire(urlOf(folder.at("Movies/inner"))));
        EXPECT_TRUE(state.isProtectedInput(urlOf(folder.at("Movies/out.mp4"))));
    }
    {
        SCOPED_TRACE("a folder only protected itself");
        Folder folder;
        State state;
        ASSERT_TRUE(state.protectInput(urlOf(folder.at("Movies/inner")), false));
        EXPECT_TRUE(state.acquire(urlOf(folder.at("Movies/inner/out.mp4"))));
        EXPECT_FALSE(state.acquire(urlOf(folder.at("Movies/inner"))));
    }
    {
        SCOPED_TRACE("protections against outputs");
        Folder folder;
        State state;
        ASSERT_TRUE(state.acquire(urlOf(folder.at("Movies/out.mp4"))));
        const auto generation = state.generation();
        EXPECT_FALSE(state.protectInput(urlOf(folder.at("Movies")), true));
        EXPECT_EQ(state.generation(), generation);
        EXPECT_TRUE(state.protectInput(urlOf(folder.at("Movies")), false));
        EXPECT_EQ(state.generation(), generation + 1);
    }
}

TEST(ExportOutputPathRegistryOutputLease, InputsWithoutAPathProtectNothingAndUseNoGeneration)
{
    State state;
    auto leases = state.protectInputs({ Spec { Url(), true, std::nullopt, Spec::Role::input } }, std::nullopt);
    ASSERT_TRUE(leases);
    EXPECT_TRUE(leases->empty());
    EXPECT_EQ(state.generation(), 0u);
    EXPECT_FALSE(state.protectInput(Url(), false));
}

TEST(ExportOutputPathRegistryOutputLease, ALeaseValidatesOnlyWhileItsDestinationIsUnchanged)
{
    struct Case {
        const char* name;
        const char* output;
        std::function<void(Folder&)> change;
        const char* spelledAs;
    };
    const std::vector<Case> cases {
        { "nothing changed", "Movies/out.mp4", {}, nullptr },
        { "a file appeared", "Movies/out.mp4", [](Folder& f) { f.directory.write("Movies/out.mp4", "x"); }, nullptr },
        { "the file was modified", "Movies/clip.mov",
            [](Folder& f) { fs::last_write_time(f.at("Movies/clip.mov"), fs::last_write_time(f.at("Movies/clip.mov")) - std::chrono::hours(1)); },
            nullptr },
        { "the folder was replaced", "Movies/inner/out.mp4",
            [](Folder& f) {
                fs::rename(f.at("Movies/inner"), f.at("Movies/old inner"));
                fs::create_directory(f.at("Movies/inner"));
            },
            nullptr },
        // The same file, reached through a link: another spelling than the one leased.
        { "spelled differently", "Movies/out.mp4", {}, "Inner/../out.mp4" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Folder folder;
        State state;
        auto lease = state.acquire(urlOf(folder.at(testCase.output)));
        ASSERT_TRUE(lease);
        if (testCase.change)
            testCase.change(folder);
        const bool unchanged = !testCase.change && !testCase.spelledAs;
        EXPECT_EQ(state.validates(*lease, urlOf(folder.at(testCase.spelledAs ? testCase.spelledAs : testCase.output))), unchanged);
        EXPECT_TRUE(state.owns(*lease));
    }
}

TEST(ExportOutputPathRegistryOutputLease, AStaleCopyNeitherOwnsNorValidatesNorReleases)
{
    Folder folder;
    State state;
    const auto url = urlOf(folder.at("out.mp4"));
    auto first = state.acquire(url);
    ASSERT_TRUE(first && state.release(*first));
    EXPECT_FALSE(state.release(*first));
    auto current = state.acquire(url);
    ASSERT_TRUE(current);
    EXPECT_FALSE(state.owns(*first));
    EXPECT_FALSE(state.validates(*first, url));
    EXPECT_FALSE(state.release(*first));
    EXPECT_TRUE(state.validates(*current, url));
    EXPECT_TRUE(state.release(*current));
}

TEST(ExportOutputPathRegistryOutputLease, ActiveLeasesAreSeenUntilTheLastIsReleased)
{
    Folder folder;
    State state;
    EXPECT_FALSE(state.hasActiveOutputLeases());
    auto first = state.acquire(urlOf(folder.at("a.mp4")));
    auto second = state.acquire(urlOf(folder.at("b.mp4")));
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(state.hasActiveOutputLeases());
    state.release(*first);
    EXPECT_TRUE(state.hasActiveOutputLeases());
    state.release(*second);
    EXPECT_FALSE(state.hasActiveOutputLeases());
    // A protected input is no output being written.
    ASSERT_TRUE(state.protectInput(urlOf(folder.at("Movies/clip.mov")), false));
    EXPECT_FALSE(state.hasActiveOutputLeases());
}

TEST(ExportOutputPathRegistryOutputLease, BindingTakesALeaseOrChecksTheGivenOne)
{
    Folder folder;
    ExportOutputPathRegistry registry;
    const auto url = urlOf(folder.at("out.mp4"));
    auto own = registry.bind(url);
    EXPECT_TRUE(own.releasesWhenFinished);
    EXPECT_EQ(thrownMessage([&] { registry.bind(url); }), invalidDestination);

    auto given = registry.bind(url, own.lease);
    EXPECT_FALSE(given.releasesWhenFinished);
    EXPECT_EQ(given.lease, own.lease);
    folder.directory.write("out.mp4", "someone else's");
    EXPECT_EQ(thrownMessage([&] { registry.bind(url, own.lease); }), invalidDestination);
}

TEST(ExportOutputPathRegistryOutputLease, AnOutputMayNotBeASourceOrLieInAPackage)
{
    Folder folder;
    folder.directory.write("Demo.kestrovane/project.json", "{}");
    fs::create_hard_link(folder.at("Movies/clip.mov"), folder.at("linked.mov"));
    ExportOutputPathRegistry registry;
    const std::vector<Url> sources { urlOf(folder.at("Movies/clip.mov")) };
    const std::vector<Url> bundles { urlOf(folder.at("Demo.kestrovane")) };
    for (const char* refused : { "Movies/clip.mov", "linked.mov", "Demo.kestrovane", "Demo.kestrovane/out.mp4" }) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(thrownMessage([&] { registry.validateOutputURL(urlOf(folder.at(refused)), sources, bundles); }), invalidDestination);
    }
    EXPECT_NO_THROW(registry.validateOutputURL(urlOf(folder.at("Movies/out.mp4")), sources, bundles));
    registry.withState([&](State& state) { return state.protectInput(urlOf(folder.at("Movies")), true); });
    EXPECT_EQ(thrownMessage([&] { registry.validateOutputURL(urlOf(folder.at("Movies/out.mp4")), {}, {}); }), invalidDestination);
}

TEST(ExportOutputPathRegistryOutputLease, OddPathsDegradeInsteadOfFailing)
{
    Folder folder;
    fs::create_symlink(folder.at("nowhere"), folder.at("dangling"));
    State state;
    for (const std::string& path : { std::string(), folder.at("dangling"), folder.at("Movies/clip.mov/below"), folder.at("bad\xFF name.mp4"),
             folder.at("missing/deeper/out.mp4") }) {
        SCOPED_TRACE(path);
        EXPECT_NO_THROW({
            auto lease = state.acquire(urlOf(path));
            if (lease) {
                EXPECT_FALSE(lease->parentDirectoryIdentity && path.find("missing") != std::string::npos);
                state.release(*lease);
            }
        });
    }
}

TEST(ExportOutputPathRegistryOutputLease, ANameThatIsNotUtf8HasOneKey)
{
    Folder folder;
    State state;
    const auto url = urlOf(folder.at("bad\xFF name.mp4"));
    auto lease = state.acquire(url);
    ASSERT_TRUE(lease);
    EXPECT_FALSE(state.acquire(url));
    EXPECT_TRUE(state.validates(*lease, url));
}

TEST(ExportOutputPathRegistryOutputLease, ConcurrentRequestsForOnePathGetOneGrant)
{
    Folder folder;
    ExportOutputPathRegistry registry;
    const auto url = urlOf(folder.at("race.mp4"));
    constexpr int threads = 8;
    constexpr int rounds = 1000;
    std::vector<std::optional<Lease>> leases(threads);
    // Every round starts all threads together and ends with the grants counted and released.
    std::barrier roundEnd(threads + 1);
    std::barrier roundStart(threads + 1);
    std::vector<std::jthread> workers;
    for (int index = 0; index < threads; ++index) {
        workers.emplace_back([&, index] {
            for (int round = 0; round < rounds; ++round) {
                roundStart.arrive_and_wait();
                leases[index] = registry.withState([&](State& state) { return state.acquire(url); });
                roundEnd.arrive_and_wait();
            }
        });
    }
    int failedRounds = 0;
    for (int round = 0; round < rounds; ++round) {
        roundStart.arrive_and_wait();
        roundEnd.arrive_and_wait();
        int granted = 0;
        for (auto& lease : leases) {
            if (lease) {
                ++granted;
                registry.withState([&](State& state) { return state.release(*lease); });
                lease.reset();
            }
        }
        failedRounds += granted != 1;
    }
    EXPECT_EQ(failedRounds, 0);
}

}
