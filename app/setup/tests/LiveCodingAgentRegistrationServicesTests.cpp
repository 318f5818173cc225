#include "app/setup/AutomationCodingAgentPluginSetup.h"
#include "app/setup/AutomationSetupInstallerOperationLock.h"
#include "app/setup/AutomationSetupInstallerPluginPayload.h"
#include "app/setup/AutomationSetupInstallerRegistrationRuntime.h"
#include "app/setup/LiveCodingAgentRegistrationServices.h"
#include "app/setup/registration/tests/DirectEntryHomeFixture.h"
#include "app/setup/registration/tests/PluginConnectionFixture.h"
#include "app/setup/registration/tests/PluginSummaryText.h"
#include "app/setup/tests/SetupAccountLookups.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

namespace kestrovane::liveCodingAgentRegistrationServicesTests {
namespace {

namespace fs = std::filesystem;
namespace MCP = AutomationMCPRegistration;
using MCP::Agent;

std::string shownRegistration(const MCP::Summary& summary)
{
    static const char* const names[] = { "failed", "unavailable", "newlyConnected", "alreadyConnected", "conflictingExisting" };
    std::string text;
    for (const auto& result : summary.results)
        text += (text.empty() ? "" : ", ") + std::string(rawValue(result.agent)) + " " + names[result.status.value.index()];
    return text;
}

// The coordinator over the live services in a fixture home, whose agents' programs are played: the
// direct Claude Code entry of the installed command gives way to the plugin, for the command link and for
// the running tree's own command program, which agents run by its full path where the tree's bin/ is
// the command folder.
TEST(LiveCodingAgentRegistrationServices, ConnectingMovesADirectClaudeCodeEntryOntoThePlugin)
{
    for (const bool treeProgram : { false, true }) {
        SCOPED_TRACE(treeProgram ? "the tree's command program" : "the command link");
        test::PluginConnectionHome fixture;
        ASSERT_EQ(AutomationSetupInstaller::pluginMarketplaceURL(), fixture.marketplace);
        const auto command = treeProgram ? fs::path(fs::canonical(Paths::resourceDirectory() / "kestrovane")) : fixture.home / ".local/bin/kestrovane";
        if (!treeProgram) {
            fixture.write(command, "#!/bin/sh\n");
            ::chmod(command.c_str(), 0700);
        }
        const auto claudeFile = MCP::mcpConfigurationURL(Agent::claudeCode, fixture.home);
        fixture.write(claudeFile, test::claudeEntryFor(command));

        auto runtime = fixture.runtime();
        runtime.setupDirectoryChecks = AutomationSetupInstaller::registrationDirectoryChecks();
        ManualClock clock;
        MainExecutor main(clock);
        std::optional<MCP::Summary> connected;
        std::optional<AutomationPluginRegistration::Summary> probed;
        {
            WorkerPool workers(1, "live-services-test");
            LiveCodingAgentRegistrationServices services(runtime, {}, workers, main);
            const auto lease = AutomationSetupInstaller::acquireOperationLock(std::nullopt, 0, 0.005, test::strictAccounts());
            AutomationCodingAgentPluginSetup::connect(services, command, lease, [&](MCP::Summary summary) { connected = std::move(summary); },
                test::strictAccounts());
            ASSERT_TRUE(main.runUntil([&] { return connected.has_value(); }, 120));
            services.pluginProbe(fixture.marketplace, [&](AutomationPluginRegistration::Summary summary) { probed = std::move(summary); });
            ASSERT_TRUE(main.runUntil([&] { return probed.has_value(); }, 60));
        }
        main.runUntilIdle();

        EXPECT_EQ(shownRegistration(*connected), "claudeCode newlyConnected, codex newlyConnected");
        EXPECT_EQ(test::shown(*probed), "claudeCode current, codex current");
        const auto remaining = nlohmann::json::parse(test::readFile(claudeFile));
        EXPECT_FALSE(remaining["mcpServers"].contains("kestrovane")) << remaining.dump();
        EXPECT_TRUE(remaining["mcpServers"].contains("other")) << "the user's own server went too";
    }
}
}
}
