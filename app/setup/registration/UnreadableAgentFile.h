#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane::AutomationMCPRegistration {

// An agent's file that Kestrovane could not read, and why. Such a file is not known to hold anything
// of Kestrovane's: it is told as unreadable, never as something an earlier setup left.
struct UnreadableAgentFile {
    enum class Reason {
        // A symbolic link, which is never followed (to /dev/zero, say).
        symbolicLink,
        // Not a regular file (a FIFO, a device, a folder), or one Kestrovane may not open.
        notRegularFile,
        // Larger than Kestrovane reads.
        tooLarge,
        // One the user may not read (its mode, say).
        notReadable,
        // Not valid JSON or TOML, or not the kind of document the agent keeps there.
        invalidContents,
        // A line that Kestrovane's line reader cannot read.
        unreadableLine,
        // Access rules or metadata that Kestrovane cannot keep as they are.
        unsupportedMetadata,
    };

    std::string path;
    Reason reason = Reason::notRegularFile;
    // For unreadableLine, 1-based; 0 otherwise.
    std::int64_t line = 0;

    // The file and why, when the failure says the file could not be read; nothing for any other
    // failure (a lock, a folder, a write).
    static std::optional<UnreadableAgentFile> of(const Failure&, const std::filesystem::path& file);

    bool operator==(const UnreadableAgentFile&) const = default;
};

}
