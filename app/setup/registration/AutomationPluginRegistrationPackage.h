#pragma once

#include "app/setup/registration/AutomationPluginRegistration.h"
#include "app/setup/registration/ConfigurationFileAccess.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

// The marketplace folder and the plugin payload in it, established before anything is registered,
// copied into an agent's cache or removed; and the checks that the cache and configuration steps share:
// the safe chain of folders down from a root, the bounded reader of a folder's files and the rule for
// version names. Nothing here keeps state; nothing writes except the folders a chain check is asked to
// create.
namespace kestrovane::AutomationPluginRegistration {

using AutomationMCPRegistration::ConfigurationFileAccess;

// The files of the plugin folder, exactly these, by their paths below it.
inline constexpr std::array<std::string_view, 13> packageFileNames {
    "plugin.json",
    "mcp.json",
    ".codex-plugin/plugin.json",
    ".claude-plugin/plugin.json",
    ".mcp.json",
    "bin/kestrovane",
    "runtime/command-path",
    "assets/icon.png",
    "skills/kestrovane/SKILL.md",
    "skills/kestrovane/references/capture.md",
    "skills/kestrovane/references/editing.md",
    "skills/kestrovane/references/export.md",
    "skills/kestrovane/references/troubleshooting.md",
};

// The hidden names that belong to the plugin or to the agents' bookkeeping of it; any other hidden
// component makes an entry foreign.
inline constexpr std::array<std::string_view, 6> ownedHiddenComponents {
    ".mcp.json",
    ".codex-plugin",
    ".claude-plugin",
    ".in_use",
    ".orphaned_at",
    ".kestrovane-cache-ownership.json",
};

// What regularFiles reads of one folder at most.
inline constexpr std::size_t regularFileCountLimit = 64;
inline constexpr std::int64_t regularFilesByteLimit = 4'194'304;
// The largest payload file. Every file installed into an agent's cache must be one that the removal can
// later snapshot and prove as its own, and that snapshot reads no file larger than this.
inline constexpr std::int64_t packageFileByteLimit = 2'097'152;
// The longest version name.
inline constexpr std::size_t versionCharacterLimit = 100;

// Checks that the marketplace is the home's marketplace folder (AgentPluginMarketplace::folder(home))
// and that the chain of folders down to it is safe. Throws Failure invalidPackage for a relative path,
// another folder (a subfolder or sibling too); and what checkDirectoryChain throws for the chain from
// AgentPluginMarketplace::chainBase.
void validateMarketplaceLocation(const std::filesystem::path& marketplace, const std::filesystem::path& home,
    const ConfigurationFileAccess& = {});

// Checks every folder from the root (home) down to the folder, without following a link: each must pass
// secureConfigurationDirectory. A missing folder ends the check successfully, unless create is set:
// then it is made with mode 0700, whatever the umask, and checked in turn. Throws Failure conflicting
// for a path that is relative, outside the root or has a ".." component, and for a folder on the way
// that is unsafe or cannot be examined; Failure changed when a folder cannot be made or examined right
// after.
void checkDirectoryChain(const std::filesystem::path& folder, const std::filesystem::path& home, bool create,
    const ConfigurationFileAccess& = {});

// Every regular file below the folder by its "/"-separated path, read through the secure snapshot with
// no attribute allowed (allowStagedMetadata allows preservedXattrs). The walk goes through open folder
// descriptors and never follows a link. With ignoringForeignHiddenFiles a foreign hidden file is
// skipped, while a foreign hidden folder is refused all the same. Throws Failure invalidPackage for an
// unsafe folder, a link, any entry that is neither file nor folder, a 65th file, more than 4 MiB in all
// or a file that vanished; the snapshot's own failures pass unchanged.
std::map<std::string, std::string> regularFiles(const std::filesystem::path& folder, bool allowStagedMetadata,
    bool ignoringForeignHiddenFiles, const ConfigurationFileAccess& = {});

// The payload in the marketplace folder: its location checked, the plugin folder's files exactly the 13
// named ones, none over 2 MiB, "plugin.json" naming "kestrovane" with a valid "version", and the
// marketplace manifest naming "kestrovane-local" with the one plugin "kestrovane" at
// "./plugins/kestrovane". Throws Failure invalidPackage for any departure; what the location and chain
// checks throw; the manifest's reading failures as the snapshot and jsonObject give them; and the
// failures of regularFiles. Never a partial package.
Package readPackage(const std::filesystem::path& marketplace, const std::filesystem::path& home, const ConfigurationFileAccess& = {});

// Whether the text may name a version (and a version folder in a cache): 1 to 100 characters, each a
// letter, digit, ".", "+" or "-", and neither "." nor "..".
bool validVersion(std::string_view version);

// Whether any non-empty "/"-separated component of the relative path begins with "." and is none of
// the owned hidden components.
bool isForeignHiddenEntry(std::string_view relativePath);

// The path without the "/private" before "/private/tmp/..." and "/private/var/...", which name the same
// folders where those are aliases; any other path as it is.
std::filesystem::path knownSystemAlias(const std::filesystem::path& url);

}
