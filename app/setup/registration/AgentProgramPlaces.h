#pragma once

#include "app/setup/registration/AutomationMCPRegistration.h"
#include "app/setup/registration/AutomationMCPRegistrationTrustedPaths.h"
#include "platform/fs/FileSystem.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane::AutomationMCPRegistration {

// The name of the agent's program: "claude" for Claude Code, "codex" for Codex.
std::string_view programName(Agent);

// A folder of the places table: a fixed folder, or one in each version folder of a version manager
// (`path`/<version>/`suffix`, the version being one path component).
struct AgentProgramFolder {
    std::filesystem::path path;
    std::optional<std::filesystem::path> suffix;

    bool operator==(const AgentProgramFolder&) const = default;

    // The folder of this row that the standardized absolute path belongs to: the fixed folder itself;
    // for a versioned row, that of the version the path's first component below `path` names. Nothing
    // when the path is not below `path`, or names a hidden version folder (one that listing skips).
    std::optional<std::string> folderFor(const std::string& path) const;

    // Every folder of the row, standardized: the fixed one; or, listed through the file system without
    // descending, one per entry that is not hidden (not examined: what is no folder fails later checks),
    // in plain descending order of names, at most `maximumVersions`. A listing that fails gives none.
    std::vector<std::string> folders(FileSystem& = FileSystem::real(), std::size_t maximumVersions = 32) const;
};

// A native program of a package that stands in for its launcher script: its path below the chain root,
// which is the package root itself or the package root's parent folder (a sibling package).
struct AgentNativeProgram {
    bool fromParent = false;
    std::filesystem::path relativePath;

    bool operator==(const AgentNativeProgram&) const = default;
};

// A place the spelling of a program's path falls in, and what must hold on disk for it to count: the
// folders from `chainRoot` down to the program's folder secure and `root` reached from `start` without
// a link (a package tree), or `root` a trusted candidate folder (a program directly inside it).
struct AgentProgramSpelledPlace {
    bool isPackageTree = false;
    std::string start;
    std::string root;
    std::string chainRoot;
};

// The places a program's standardized absolute path is spelled in, in the order they are judged:
// worked out once for a check, from the path alone.
struct AgentProgramSpelling {
    std::string path;
    std::vector<AgentProgramSpelledPlace> places;
};

// Where an agent's installers put its program: package trees (npm, bun, volta, the agent's own
// installer), the native programs of its npm packages, and the folders a program may sit in directly
// under its own name. Plain data; discovery searches the same table.
struct AgentProgramPlaces {
    std::string programName;
    std::filesystem::path homeDirectory;
    std::vector<AgentProgramFolder> packageRoots;
    std::vector<AgentNativeProgram> nativePrograms;
    std::vector<AgentProgramFolder> candidateDirectories;

    bool operator==(const AgentProgramPlaces&) const = default;

    // The agent's places below that home folder (its links already resolved) and in the system.
    static AgentProgramPlaces of(Agent, const std::filesystem::path& homeDirectory);
    // The agent's places for the user: of(agent, userHomeDirectory()).
    static AgentProgramPlaces ofUser(Agent);
    // The home folder of Paths::homeDirectory() with its links resolved, as it is now.
    static std::filesystem::path userHomeDirectory();

    // The launcher script of the agent's npm package, below the package root: the file a link in a
    // candidate folder leads to where the package's native program is the one to run.
    static std::filesystem::path launcherOf(Agent);
    // The native programs of this machine that stand in for that launcher, in the order they are tried
    // (none on a machine the agents' packages have no program for).
    static std::vector<AgentNativeProgram> nativeProgramsOf(Agent);

    // Whether the program's path is in one of the places: within a package root, or one of its native
    // programs, the root reached from the home folder (or "/") without a link and every folder from the
    // root (or the native program's chain root) down to the program's folder secure; or directly inside
    // a trusted candidate folder under the program's name.
    bool contains(const std::filesystem::path& program, const TrustedPathRules& = TrustedPathRules::standard()) const;
    // The same for the spelling these places gave the program's path.
    bool contains(const AgentProgramSpelling&, const TrustedPathRules& = TrustedPathRules::standard()) const;
    // Whether the program's path is spelled as one in the places (what contains asks of the path itself,
    // nothing looked at on disk): contains is false for any path for which this is.
    bool spellingFits(const std::filesystem::path& program) const;
    // Where in the places the program's path is spelled (nothing looked at on disk; no places for a
    // path that fits none); nothing for a path that is not absolute.
    std::optional<AgentProgramSpelling> spelling(const std::filesystem::path& program) const;
};

}
