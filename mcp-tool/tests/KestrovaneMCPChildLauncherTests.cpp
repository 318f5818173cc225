#include "mcp-tool/kit/KestrovaneMCPChildLaunchError.h"
#include "mcp-tool/kit/KestrovaneMCPSystemChildSpawner.h"
#include "mcp-tool/tests/ToolProcess.h"
#include "mcp-tool/tests/ToolTestTree.h"
#include "tests/support/InstallTreeFixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kestrovane::mcp::kestrovaneMCPChildLauncherTests {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ToolProcess;
using test::ToolTestTree;
using LaunchError = KestrovaneMCPChildLaunchError;

const std::string reportRequest = R"({"jsonrpc":"2.0","id":1,"method":"test/report"})"
                                  "\n";

TEST(KestrovaneMCPChildLaunchError, CasesAreEqualByCaseAndNumber)
{
    EXPECT_EQ(LaunchError::spawnFailed(2), LaunchError::spawnFailed(2));
    EXPECT_NE(LaunchError::spawnFailed(2), LaunchError::spawnFailed(10));
    EXPECT_NE(LaunchError::spawnFailed(2), LaunchError::resumeFailed(2));
    EXPECT_NE(LaunchError::socketCreationFailed(24), LaunchError::spawnConfigurationFailed(24));
    EXPECT_EQ(LaunchError::dynamicCodeRejected(), LaunchError::dynamicCodeRejected());
    EXPECT_NE(LaunchError::staticCodeRejected(), LaunchError::dynamicCodeRejected());
    EXPECT_EQ(LaunchError::spawnFailed(10).description(), "spawnFailed(errorNumber: 10)");
    EXPECT_EQ(LaunchError::invalidParentLocation().description(), "invalidParentLocation");
}

TEST(KestrovaneMCPChildLauncher, TheChildStartsWithExactlyWhatTheSpawnerGivesWhateverTheParentHolds)
{
    ToolTestTree tree;
    ToolProcess driver({ tree.launchDriver().string() },
        { .environment = tree.environment({ "KV_LEAKED=1", "LD_PRELOAD=" }), .leaked = { 7, 12, 40 } });
    driver.send(reportRequest);
    const auto line = driver.readLine();
    ASSERT_TRUE(line);
    const auto report = json::parse(*line).at("result");
    EXPECT_EQ(report.at("descriptors"), json({ 0, 1, 2, 3 }));
    EXPECT_EQ(report.at("directory"), "/");
    EXPECT_EQ(report.at("environment"), json(std::vector<std::string>(KestrovaneMCPSystemChildSpawner::environment.begin(),
                                             KestrovaneMCPSystemChildSpawner::environment.end())));
    EXPECT_EQ(report.at("arguments"), json({ tree.child().string() }));
    EXPECT_EQ(report.at("processGroup"), report.at("pid"));
    EXPECT_EQ(report.at("blockedSignals"), json::array());
    EXPECT_EQ(report.at("dispositions"), json({ { "1", "default" }, { "2", "default" }, { "13", "default" }, { "15", "default" } }));

    const auto ending = driver.finish();
    EXPECT_EQ(ending.status, 0);
    EXPECT_NE(ending.standardError.find("launched " + std::to_string(report.at("pid").get<int>()) + "\n"), std::string::npos);
    EXPECT_NE(ending.standardError.find("exited 0\nchildren: none\n"), std::string::npos) << ending.standardError;
}

// Failures that must leave no child behind and let none run: a waiting request gets no answer.
TEST(KestrovaneMCPChildLauncher, EveryRefusalLeavesNoChildAndNoTraceOfOneHavingRun)
{
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::function<void(const ToolTestTree&)> prepare;
        std::string expected;
    };
    const Case cases[] = {
        { "version changed during the launch", { "--version-changes" }, nullptr, "invalidImplementationVersion" },
        { "created process rejected", { "--reject-dynamic" }, nullptr, "dynamicCodeRejected" },
        { "child altered after the manifest", {}, [](const ToolTestTree& tree) { kestrovane::test::replaceFileContents(tree.child(), "#!/bin/sh\n"); },
            "staticCodeRejected" },
        { "child missing", {}, [](const ToolTestTree& tree) { fs::remove(tree.child()); }, "staticCodeRejected" },
        { "application version missing", {},
            [](const ToolTestTree& tree) {
                std::ofstream(tree.path / "share/kestrovane/bundle-info.json")
                    << json { { "CFBundleIdentifier", "com.velunor.Kestrovane" }, { "CFBundleExecutable", "kestrovane" } }.dump();
                kestrovane::test::writeInstallManifest(tree.path);
            },
            "invalidImplementationVersion" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ToolTestTree tree;
        if (c.prepare)
            c.prepare(tree);
        std::vector<std::string> arguments { tree.launchDriver().string() };
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ToolProcess driver(arguments, { .environment = tree.environment() });
        driver.send(reportRequest);
        const auto ending = driver.finish();
        EXPECT_EQ(ending.status, 90);
        EXPECT_EQ(ending.standardOutput, "");
        EXPECT_EQ(ending.standardError, "launch failed: " + c.expected + "\nchildren: none\n");
    }
}

TEST(KestrovaneMCPChildLauncher, AClosedStandardDescriptorFailsBeforeAnythingIsLookedUp)
{
    // Outside a tree the location would fail next; the descriptors are checked first.
    test::ToolTestTree tree;
    const auto outside = tree.folder.path() / "kv-launch-driver";
    fs::copy_file(tree.launchDriver(), outside);
    for (int closed : { 0, 1 }) {
        SCOPED_TRACE(closed);
        ToolProcess driver({ outside.string() }, { .environment = tree.environment(), .closed = { closed } });
        const auto ending = driver.finish();
        EXPECT_EQ(ending.status, 90);
        EXPECT_EQ(ending.standardError, "launch failed: invalidStandardDescriptors\nchildren: none\n");
    }
    ToolProcess withoutError({ outside.string() }, { .environment = tree.environment(), .closed = { 2 } });
    EXPECT_EQ(withoutError.finish().status, 90);
    ToolProcess unclosed({ outside.string() }, { .environment = tree.environment() });
    EXPECT_EQ(unclosed.finish().standardError, "launch failed: invalidParentLocation\nchildren: none\n");
}

}
}
