#pragma once

#include "platform/fs/FileSystem.h"
#include "platform/fs/OwnerOnlyWrite.h"

#include <filesystem>
#include <optional>

namespace kestrovane {

// The install prefixes where an installed tree stays as it was installed, so that a command link and
// the agents' entries may lead into it: the system's "/usr", "/usr/local" and "/opt/<name>", with
// every folder from "/" down to the tree's programs and resources root's and writable by nobody else,
// and the user's "~/.local", with every folder from the home folder down the user's and writable by
// nobody else. A build tree, a temporary folder, a download folder or a removable medium lies
// elsewhere: whoever may write there could change what the agents run.
struct StableInstallPlaces {
    // Where the system prefixes are looked for: "/" on this machine.
    std::filesystem::path systemRoot = "/";

    // The tree with its links resolved when it is one of the places above, nothing otherwise. The
    // owner-only rule names the user the home folder belongs to.
    std::optional<std::filesystem::path> stableTree(const std::filesystem::path& tree, const std::filesystem::path& home,
        const OwnerOnlyWrite& = OwnerOnlyWrite(), FileSystem& = FileSystem::real()) const;

    static const StableInstallPlaces& standard();

    bool operator==(const StableInstallPlaces&) const = default;
};

}
