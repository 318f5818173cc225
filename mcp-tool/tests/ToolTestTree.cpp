#include "mcp-tool/tests/ToolTestTree.h"

#include "tests/support/EnvironmentPath.h"
#include "tests/support/InstallTreeFixture.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

namespace kestrovane::mcp::test {

namespace fs = std::filesystem;

namespace {

void copyProgram(const fs::path& source, const fs::path& program)
{
    fs::copy_file(source, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
}

}

ToolTestTree::ToolTestTree()
    : ToolTestTree(kestrovane::test::privateFixtureBase())
{
}

ToolTestTree::ToolTestTree(const std::filesystem::path& base)
    : folder(base)
    , path(fs::canonical(folder.path()) / "Kestrovane")
    , home(fs::canonical(folder.path()) / "home")
{
    using namespace kestrovane::test;
    makeInstallTree(path, "com.velunor.Kestrovane");
    std::ofstream(path / "share/kestrovane/bundle-info.json")
        << nlohmann::json { { "CFBundleIdentifier", "com.velunor.Kestrovane" }, { "CFBundleExecutable", "kestrovane" },
               { "CFBundleShortVersionString", version }, { "KestrovaneDistributionChannel", "production" } }
               .dump();
    copyProgram(environmentPath("KV_MCP_STAND_IN_APPLICATION"), application());
    copyProgram(environmentPath("KV_MCP_TOOL"), tool());
    copyProgram(environmentPath("KV_MCP_STAND_IN_CHILD"), child());
    copyProgram(environmentPath("KV_MCP_LAUNCH_DRIVER"), launchDriver());
    // Once over everything: each digest of these programs costs.
    writeInstallManifest(path);
    fs::create_directories(home);
    fs::create_directories(socket().parent_path());
    fs::permissions(socket().parent_path(), fs::perms::owner_all);
}

std::vector<std::string> ToolTestTree::environment(const std::vector<std::string>& extra) const
{
    std::vector<std::string> entries { "HOME=" + home.string(), "XDG_DATA_HOME=" + dataHome.path().string(), "PATH=/usr/bin:/bin" };
    for (const char* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" }) {
        if (const char* value = std::getenv(name))
            entries.push_back(std::string(name) + "=" + value);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

}
