#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace kestrovane::AutomationSetupInstaller {

// A complete setup: what an install left, or what was found already in place.
struct Summary {
    // The command link: its folder and `kestrovane`.
    std::filesystem::path commandURL;
    // Whether a login shell's search path holds the command's folder.
    bool commandIsOnPath = false;
    // The instructions to name to the user: the installed plugin's.
    std::vector<std::filesystem::path> skillURLs;
    // The copies this install kept of the files the user agreed to have replaced.
    std::vector<std::filesystem::path> preservedSkillURLs;
    // Nothing had to change: the link and every file were current, and no earlier file was left.
    bool wasAlreadySetUp = false;
    // Where the command folder is the tree's own bin/: its `kestrovane`, the application itself, which
    // no link replaces; the command is then the tree's command program.
    std::optional<std::filesystem::path> applicationAtCommandPath;

    bool operator==(const Summary&) const = default;
};

}
