#pragma once

#include "app/automation/peer/AutomationPeerAuthorizer.h"
#include "app/automation/peer/AutomationVerificationCache.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// What the static check of a host's desktop entry was made over: the running host process instance,
// its identity and the files whose change must force the check again.
struct AutomationHostBundleVerificationKey {
    // A file as lstat sees it; a symbolic link has no identity.
    struct FileIdentity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint16_t mode = 0; // file-type bits only
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;

        static std::optional<FileIdentity> of(const std::string& path);
        bool operator==(const FileIdentity&) const = default;
    };

    std::string bundlePath;
    std::int32_t hostPID = 0;
    std::uint64_t hostStartSeconds = 0;
    std::uint64_t hostStartMicroseconds = 0;
    std::string signingIdentifier;
    std::optional<std::string> teamIdentifier;
    std::vector<std::uint8_t> cdHash;
    FileIdentity bundleIdentity;        // the folder holding the desktop entry
    FileIdentity infoIdentity;          // the desktop entry
    FileIdentity executableIdentity;    // the host's executable
    FileIdentity codeResourcesIdentity; // the folder holding the executable

    // Nothing when any of the four files has no identity.
    static std::optional<AutomationHostBundleVerificationKey> make(const AutomationPeerAuthorizer::ApplicationBundleInfo&,
        const AutomationPeerAuthorizer::ProcessSnapshot&, const AutomationPeerAuthorizer::SigningIdentity&);

    bool operator==(const AutomationHostBundleVerificationKey&) const = default;
};

}

template<>
struct std::hash<kestrovane::AutomationHostBundleVerificationKey> {
    std::size_t operator()(const kestrovane::AutomationHostBundleVerificationKey&) const noexcept;
};

namespace kestrovane {

// Remembers that a host process's desktop entry and executable passed the static check.
using AutomationHostBundleVerificationCache = AutomationVerificationCache<AutomationHostBundleVerificationKey, 32>;

}
