#pragma once

#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/AutomationVerificationCache.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What the static checks of the running application's tree and its command-line tool were made
// over: the application's identity and the files whose change must force them again.
struct AutomationBundledHelperVerificationKey {
    // A file as lstat sees it; a symbolic link has no identity.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint16_t mode = 0; // file-type bits only
        std::uint32_t owner = 0;
        std::uint64_t linkCount = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;

        static std::optional<FileIdentity> of(const std::string& path);
        bool operator==(const FileIdentity&) const = default;
    };

    std::string bundlePath;
    std::string helperPath;
    std::string signingIdentifier;
    std::optional<std::string> teamIdentifier;
    std::vector<std::uint8_t> cdHash;
    FileIdentity bundleIdentity;        // the tree
    FileIdentity infoIdentity;          // share/kestrovane/bundle-info.json
    FileIdentity executableIdentity;    // bin/kestrovane
    FileIdentity codeResourcesIdentity; // the install manifest
    FileIdentity helperIdentity;        // bin/kestrovane-mcp

    // Nothing when the executable or the tool lies outside the tree's bin/ folder once "." and ".."
    // are removed, or any of the five files has no identity.
    static std::optional<AutomationBundledHelperVerificationKey> make(const std::string& bundlePath, const std::string& executablePath,
        const std::string& helperPath, const AutomationPeerAuthorizer::SigningIdentity&);

    bool operator==(const AutomationBundledHelperVerificationKey&) const = default;
};

}

template<>
struct std::hash<kestrovane::AutomationBundledHelperVerificationKey> {
    std::size_t operator()(const kestrovane::AutomationBundledHelperVerificationKey&) const noexcept;
};

namespace kestrovane {

// Remembers that the running application's tree and its tool passed the static checks.
using AutomationBundledHelperVerificationCache = AutomationVerificationCache<AutomationBundledHelperVerificationKey, 8>;

}
