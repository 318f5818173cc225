#pragma once

#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "tests/support/InstallTreeFixture.h"
#include "tests/support/ScopedUmask.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdint>
#include <filesystem>

namespace kestrovane::test {

// Our install tree, keyless, with the application and its tool (a sleeper unless another program is
// given), in a folder no one else may write; and the code-identity context that names it ours.
struct PeerInstallTree {
    ScopedUmask mask { 022 };
    TemporaryDirectory folder { privateFixtureBase() };
    std::filesystem::path path = makeInstallTree(folder / "tree");
    std::filesystem::path application = installProgram(path, "kestrovane");
    std::filesystem::path tool;
    std::uint64_t now = 1'000'000'000'000ull;

    explicit PeerInstallTree(const std::filesystem::path& toolProgram = "/bin/sleep")
        : tool(installProgram(path, "kestrovane-mcp", toolProgram))
    {
    }

    AutomationPeerAuthorizer::CodeIdentityContext context()
    {
        return { .tree = path, .ownExecutable = application, .publicKeyPem = "", .uptimeNanoseconds = [this] { return now; } };
    }
};

}
