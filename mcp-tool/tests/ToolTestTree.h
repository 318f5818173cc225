#pragma once

#include "tests/support/TemporaryDirectory.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane::mcp::test {

// An install tree as a default build leaves it, written by the manifest helper, keyless: the real
// bin/kestrovane-mcp, the stand-in MCP child as bin/kestrovane-mcp-server, the stand-in application as
// bin/kestrovane, the launch driver, and the information dictionary with the version. HOME and
// XDG_DATA_HOME are private folders, so the application's socket is this tree's own.
struct ToolTestTree {
    static constexpr std::string_view version = "4.5.6";

    ToolTestTree();
    // The same tree in a new folder below the base.
    explicit ToolTestTree(const std::filesystem::path& base);

    kestrovane::test::TemporaryDirectory folder { kestrovane::test::privateFixtureBase() };
    // XDG_DATA_HOME, short enough for a socket address below it.
    kestrovane::test::TemporaryDirectory dataHome;
    std::filesystem::path path;
    std::filesystem::path home;

    std::filesystem::path program(std::string_view name) const { return path / "bin" / name; }
    std::filesystem::path tool() const { return program("kestrovane-mcp"); }
    std::filesystem::path child() const { return program("kestrovane-mcp-server"); }
    std::filesystem::path application() const { return program("kestrovane"); }
    std::filesystem::path launchDriver() const { return program("kv-launch-driver"); }
    // Where the application of this tree listens for automation.
    std::filesystem::path socket() const { return dataHome.path() / "Kestrovane/automation.sock"; }

    // The environment a program of the tree is started with: HOME, XDG_DATA_HOME, a PATH, and the sanitizers' settings
    // of this test process, plus the extra entries.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;
};

}
