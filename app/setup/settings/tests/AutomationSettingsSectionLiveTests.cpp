#include "app/setup/settings/AutomationSettingsSectionMessages.h"
#include "app/setup/settings/AutomationSettingsSectionModel.h"

#include "platform/exec/MainExecutor.h"
#include "tests/support/PrivateCommandFolder.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kestrovane::AutomationSettingsSection {
namespace {

namespace fs = std::filesystem;
using AutomationMCPRegistration::ProbeStatus;

// In the case's own process: the machine's command folder, where set-up links for a user who may write
// it, is hidden behind an empty one, since a journey running beside may have linked its command there.
// Where the folder is not the user's to write, set-up never looks at what is in it.
void hideTheMachinesCommandFolder()
{
    if (const auto problem = test::hideMachineCommandFolder(); problem && ::access("/usr/local/bin", W_OK) == 0) {
        std::cerr << *problem << "\n";
        ::_exit(2);
    }
}

// How many agents the live check for connections left behind answered with a refused command place,
// asked about the user's own command place in a new home; 100 when it never answered.
int refusedAnswersInANewHome()
{
    hideTheMachinesCommandFolder();
    test::TemporaryDirectory home;
    ::setenv("HOME", home.path().c_str(), 1);
    const auto command = std::filesystem::canonical(home.path()) / ".local/bin/kestrovane";
    std::optional<AutomationMCPRegistration::ProbeSummary> answer;
    Environment::live().probeRemovalResidue({ command }, [&](AutomationMCPRegistration::ProbeSummary summary) { answer = std::move(summary); });
    if (!MainExecutor::shared().runUntil([&] { return answer.has_value(); }, 60))
        return 100;
    int refused = 0;
    for (const auto& result : answer->results) {
        const auto* failed = std::get_if<ProbeStatus::Failed>(&result.status.value);
        if (failed && failed->failure.kind() == AutomationMCPRegistration::Failure::Kind::invalidCommandURL)
            ++refused;
    }
    return refused;
}

// The Automation pane of a first launch asks whether an earlier setup left connections to the command
// behind. Judged without the installer's folder checks every command place was refused, which reads as
// something left behind: the pane said "Partially set up" on every new machine.
TEST(AutomationSettingsSectionLive, TheResidueCheckOfANewHomeAcceptsTheUsersOwnCommandPlace)
{
    // In a process of its own: the live runtime reads the home once, when it is first used.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(refusedAnswersInANewHome()), testing::ExitedWithCode(0), "");
}

// What the pane shows after the live start-up check of a home that never saw the application, its
// data folder where the case puts it and the agents' files as the case leaves them: the row's state,
// then every attention line, one per line.
struct FreshHome {
    test::TemporaryDirectory folder;
    fs::path root = fs::canonical(folder.path());
    fs::path home = root / "home";
    fs::path dataHome;

    explicit FreshHome(bool dataOutsideHome)
        : dataHome(dataOutsideHome ? root / "xdg-data" : root / "home/.local/share")
    {
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "xdg-config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root / "xdg-state").c_str(), 1);
    }
    fs::path write(const std::string& relative, const std::string& bytes) const
    {
        const auto path = home / relative;
        fs::create_directories(path.parent_path());
        test::writeFile(path, bytes);
        fs::permissions(path, fs::perms(0600));
        return path;
    }
    std::string shown() const
    {
        auto model = Model::make(Environment::live());
        model->refreshInitialSetupStatus();
        if (!MainExecutor::shared().runUntil([&] { return !std::holds_alternative<SetupCase::Checking>(model->status().get()); }, 60))
            return "still checking";
        std::string text = rowStateTitle(model->status().get());
        for (const auto& line : statusMessages(model->status().get()).attention)
            text += "\n" + line;
        return text;
    }
};

// Runs the case in a process of its own (the live runtime reads the home once) and ends it with 0 when
// the pane shows what is expected, else with 1 after saying what it showed.
void expectShownInAFreshHome(bool dataOutsideHome, const std::function<void(const FreshHome&)>& arrange, const std::string& expected)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            hideTheMachinesCommandFolder();
            FreshHome fresh(dataOutsideHome);
            arrange(fresh);
            const auto shown = fresh.shown();
            if (shown != expected)
                std::cerr << "shown: " << shown << "\n";
            ::_exit(shown == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(AutomationSettingsSectionLive, AHomeThatNeverSawTheApplicationIsNotSetUpWhereverItsDataFolderIs)
{
    const auto nothing = [](const FreshHome&) {};
    const auto ownFiles = [](const FreshHome& fresh) {
        fresh.write(".claude.json", R"({"theme": "dark", "mcpServers": {"other": {"command": "/usr/bin/other"}}})");
        fresh.write(".claude/settings.json", R"({"model": "opus"})");
        fresh.write(".codex/config.toml", "model = \"o3\"\n");
    };
    for (const bool outside : { false, true }) {
        SCOPED_TRACE(outside ? "data folder outside the home" : "data folder in the home");
        expectShownInAFreshHome(outside, nothing, "Not set up");
        expectShownInAFreshHome(outside, ownFiles, "Not set up");
    }
}

TEST(AutomationSettingsSectionLive, AnAgentFileThatCannotBeReadIsToldAsUnreadableNeverAsAnEarlierSetup)
{
    using Arrange = std::function<void(const FreshHome&)>;
    const auto fifo = [](const std::string& relative) -> Arrange {
        return [relative](const FreshHome& fresh) {
            const auto path = fresh.home / relative;
            fs::create_directories(path.parent_path());
            ::mkfifo(path.c_str(), 0600);
        };
    };
    const auto zeroLink = [](const std::string& relative) -> Arrange {
        return [relative](const FreshHome& fresh) {
            const auto path = fresh.home / relative;
            fs::create_directories(path.parent_path());
            fs::create_symlink("/dev/zero", path);
        };
    };
    const auto huge = [](const std::string& relative) -> Arrange {
        return [relative](const FreshHome& fresh) { fs::resize_file(fresh.write(relative, "{"), 100 * 1024 * 1024); };
    };
    const auto bytes = [](const std::string& relative, const std::string& contents) -> Arrange {
        return [relative, contents](const FreshHome& fresh) { fresh.write(relative, contents); };
    };
    const auto told = [](const std::string& file, const std::string& why) {
        return "Not set up\nKestrovane couldn’t read ~/" + file + ": " + why + ". It left that file unchanged. Fix or move it, then choose Set up.";
    };
    const std::string link = "it is a symbolic link, which Kestrovane doesn’t follow";
    const std::string notRegular = "it isn’t a regular file Kestrovane may open";
    const std::string large = "it is larger than 4 MB";
    struct Case {
        const char* name;
        Arrange arrange;
        std::string expected;
    };
    const std::vector<Case> cases = {
        { "~/.claude.json a FIFO", fifo(".claude.json"), told(".claude.json", notRegular) },
        { "~/.claude.json a link to /dev/zero", zeroLink(".claude.json"), told(".claude.json", link) },
        { "~/.claude.json of 100 MB", huge(".claude.json"), told(".claude.json", large) },
        { "~/.claude.json unparsable", bytes(".claude.json", "{\"mcpServers\": {"), told(".claude.json", "it isn’t valid JSON") },
        { "~/.codex/config.toml invalid", bytes(".codex/config.toml", "[mcp_servers\nmodel = = 1\n"), told(".codex/config.toml", "line 1 can’t be read") },
        { "~/.codex/config.toml a FIFO", fifo(".codex/config.toml"), told(".codex/config.toml", notRegular) },
        { "~/.codex/config.toml a link to /dev/zero", zeroLink(".codex/config.toml"), told(".codex/config.toml", link) },
        { "~/.codex/config.toml of 100 MB", huge(".codex/config.toml"), told(".codex/config.toml", large) },
        { "~/.claude/settings.json a FIFO", fifo(".claude/settings.json"), told(".claude/settings.json", notRegular) },
        { "~/.claude/settings.json a link to /dev/zero", zeroLink(".claude/settings.json"), told(".claude/settings.json", link) },
        { "~/.claude/settings.json unparsable", bytes(".claude/settings.json", "[1,"), told(".claude/settings.json", "it isn’t valid JSON") },
        { "~/.claude/settings.json not an object", bytes(".claude/settings.json", "[]"), told(".claude/settings.json", "it isn’t valid JSON") },
        { "~/.claude/plugins/known_marketplaces.json of 100 MB", huge(".claude/plugins/known_marketplaces.json"),
            told(".claude/plugins/known_marketplaces.json", large) },
        { "~/.claude/plugins/installed_plugins.json unparsable", bytes(".claude/plugins/installed_plugins.json", "{\"plugins\""),
            told(".claude/plugins/installed_plugins.json", "it isn’t valid JSON") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectShownInAFreshHome(true, testCase.arrange, testCase.expected);
    }
}

}
}
