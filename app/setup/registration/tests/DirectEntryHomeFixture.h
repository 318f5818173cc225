#pragma once

#include "app/setup/AutomationSetupInstallerRegistrationRuntime.h"
#include "app/setup/registration/AutomationMCPRegistrationLiveRuntime.h"
#include "app/setup/registration/AutomationMCPRegistrationMetadata.h"
#include "app/setup/registration/tests/LockFolderEntries.h"
#include "app/setup/registration/tests/TransactionFolderFixture.h"
#include "platform/fs/PathResolution.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScopedUmask.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane::test {

// The system's direct entries for the command, each in its agent's file beside settings of the user's.
inline std::string claudeEntryFor(const std::filesystem::path& command)
{
    return R"({"theme":"dark","mcpServers":{"other":{"command":"/usr/bin/other"},"kestrovane":{"type":"stdio","command":")" + command.string()
        + R"(","args":["mcp"]}},"projects":{}})";
}

inline const std::string codexUserSettings = "# the user's own\nmodel = \"o3\"\n\n[mcp_servers.other]\ncommand = \"/usr/bin/other\"\n\n";
inline const std::string codexTrailingSettings = "\n[history]\npersistence = \"none\"\n";

inline std::string codexTableFor(const std::filesystem::path& command)
{
    return "[mcp_servers.kestrovane]\ncommand = \"" + command.string() + "\"\nargs = [\"mcp\"]\n";
}

inline std::string codexConfigurationFor(const std::filesystem::path& command)
{
    return codexUserSettings + codexTableFor(command) + codexTrailingSettings;
}

// Every entry below the home folder with its bytes (a folder, a link or a program as a marker), the
// lock folder and what leads to it apart when asked: what an operation that must touch nothing leaves
// as it found it.
inline std::map<std::string, std::string> homeContents(const std::filesystem::path& home, bool withLocks = true)
{
    std::map<std::string, std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        const auto name = entry.path().lexically_relative(home).string();
        if (!withLocks && isOfLockFolder(home, name))
            continue;
        if (entry.is_symlink())
            found[name] = "<link>";
        else if (entry.is_directory())
            found[name] = "<folder>";
        else if ((entry.status().permissions() & std::filesystem::perms::owner_exec) != std::filesystem::perms::none)
            found[name] = "<program>";
        else
            found[name] = readFile(entry.path());
    }
    return found;
}

// A home folder that Paths answers for, holding the agents' files and their transactions' files, with
// the installed command's place in ".local/bin" and, when asked, a program standing in for Codex where
// its installer puts it, told what to do by the file beside it (FakeAgentProgram.cpp). The runtime it
// gives is the live one of this home, with the setup installer's folder checks, accepting only agents'
// programs of this home whatever the machine has installed, and counting the programs it runs.
struct DirectEntryHome : TransactionFolder {
    ScopedUmask mask { 022 };
    Paths::ScopedOverrides overrides { Paths::Overrides { .home = home } };
    std::filesystem::path command = home / ".local/bin/kestrovane";
    std::filesystem::path codexProgram = home / ".local/bin/codex";
    std::shared_ptr<int> runs = std::make_shared<int>(0);

    DirectEntryHome() { std::filesystem::create_directories(command.parent_path()); }

    static std::filesystem::path makeFolder(const std::filesystem::path& path)
    {
        std::filesystem::create_directories(path);
        return path;
    }

    std::filesystem::path configurationOf(Agent agent) const { return AutomationMCPRegistration::mcpConfigurationURL(agent, home); }
    std::filesystem::path writeConfiguration(Agent agent, std::string_view bytes) const
    {
        std::filesystem::create_directories(configurationOf(agent).parent_path());
        return put(configurationOf(agent), bytes);
    }
    std::string digestOf(Agent agent) const { return AutomationMCPRegistration::sha256Hex(readFile(configurationOf(agent))); }

    // Codex's stand-in, with its orders ("exit 1", "record FOLDER", ...; see FakeAgentProgram.cpp).
    void installCodex(const std::string& orders) const
    {
        const char* program = std::getenv("KV_FAKE_AGENT");
        if (!program)
            throw std::runtime_error("KV_FAKE_AGENT names no program");
        std::filesystem::copy_file(program, codexProgram, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(codexProgram, static_cast<std::filesystem::perms>(0755));
        writeFile(codexProgram.string() + ".behaviour", orders);
    }

    AutomationMCPRegistration::Runtime runtime(std::map<std::string, std::string> environment = { { "PATH", "/usr/bin:/bin" } }) const
    {
        auto runtime = AutomationMCPRegistration::liveRuntime(std::move(environment), home);
        runtime.setupDirectoryChecks = AutomationSetupInstaller::registrationDirectoryChecks();
        runtime.staticCodeValidator = [home = home, accepts = runtime.staticCodeValidator](const std::filesystem::path& program,
                                          AutomationMCPRegistration::Agent agent) {
            return isSameOrDescendant(program.native(), home.native()) && accepts(program, agent);
        };
        runtime.run = [runs = runs, run = runtime.run](AutomationMCPRegistration::Agent agent, const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, double timeout, const std::filesystem::path& programHome) {
            ++*runs;
            return run(agent, program, arguments, timeout, programHome);
        };
        return runtime;
    }
};

// What the stand-in wrote of its run into the folder it was told to record in.
struct RecordedRun {
    std::filesystem::path folder;

    std::string arguments() const { return readFile(folder / "arguments"); }
    std::filesystem::path home() const { return readFile(folder / "home"); }
    std::string directory() const { return readFile(folder / "directory"); }
    std::string configuration() const { return readFile(folder / "configuration"); }
    bool happened() const { return std::filesystem::exists(folder / "arguments"); }
};

}
