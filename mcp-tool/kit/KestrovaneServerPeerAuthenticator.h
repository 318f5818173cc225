#pragma once

#include "mcp-tool/kit/KestrovaneProgramIdentitySettings.h"
#include "mcp-tool/kit/KestrovaneServerPeerAuthenticating.h"
#include "platform/codeidentity/CodeRequirement.h"

#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {
class OpenInstallTree;
}

namespace kestrovane::mcp {

// Checks, before a request is written, that the listener is the application of the expected tree
// running from the expected file, and that it carries the same publisher as the tool's own tree.
// Anyone who can create a file at the socket's path could otherwise receive the tool's requests.
//
// Every step is repeated on each call, all of a call's steps judging one opening of the tree; only what
// reading a file found (its digest, the bundle's identifier) is remembered, by file identity, so an
// unchanged program is hashed once per process while a rewritten or replaced one is hashed again.
struct KestrovaneServerPeerAuthenticator final : KestrovaneServerPeerAuthenticating {
    static constexpr std::string_view toolIdentifier = "kestrovane-mcp";

    KestrovaneServerPeerAuthenticator(std::string bundlePath, std::string expectedServerPath, std::string appIdentifier)
        : bundlePath(std::move(bundlePath))
        , expectedServerPath(std::move(expectedServerPath))
        , appIdentifier(std::move(appIdentifier))
    {
    }

    // Canonical path of the application's install tree, whose programs must be ours on disk.
    std::string bundlePath;
    // Canonical path of the executable the peer must run.
    std::string expectedServerPath;
    // The identifier the application must carry.
    std::string appIdentifier;
    // The tool's own running file; tests name a program of a test tree instead.
    std::string ownExecutable = "/proc/self/exe";
    KestrovaneProgramIdentitySettings signing;

    bool authenticate(int serverFD) const override;

    // Whether a text may be placed between the double quotes of a requirement: 1 to 255 UTF-8 bytes,
    // every scalar from U+0020 to U+007F, neither a double quote nor a backslash.
    static bool validIdentifier(std::string_view);
    static std::optional<CodeRequirement> requirement(std::string_view identifier, std::string_view teamIdentifier);

    struct SigningIdentity {
        std::string identifier;
        std::string teamIdentifier;
    };
    // The tool's own identity: its running file must be the listed program of the tree it lies in.
    std::optional<SigningIdentity> runningHelperIdentity() const;

private:
    // The same judged in the application's tree already open, when the tool lies in it.
    std::optional<SigningIdentity> runningHelperIdentity(const OpenInstallTree* application) const;
};

}
