#pragma once

#include "app/setup/SetupFileAccess.h"
#include "app/setup/ValidatedSetupDirectory.h"

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Where the command link goes and whether the user's login shell will find it there.
namespace kestrovane::AutomationSetupInstaller {

// The two command folders, in order of preference.
struct CommandDirectoryCandidates {
    // "/usr/local/bin": used only when it already exists as the user's own owner-only folder.
    std::filesystem::path system;
    // "~/.local/bin": created, with the folders up to it, below the home folder where missing.
    std::filesystem::path user;

    std::vector<std::filesystem::path> inOrder() const { return { system, user }; }
    bool operator==(const CommandDirectoryCandidates&) const = default;
};

// "/usr/local/bin" and the home folder's ".local/bin".
CommandDirectoryCandidates commandDirectoryCandidates();

// The system folder when it opens validated for the real user; else the user folder when its owner-only
// chain below the home folder can be prepared; else Failure::noWritableDirectory. Creates nothing.
std::filesystem::path commandDirectoryForInstall(const CommandDirectoryCandidates& = commandDirectoryCandidates(), const SetupFileAccess& = {});

// The chosen folder opened for writing: the user folder with its owner-only chain below the home folder
// created or validated (folders found in place keep their modes); any other folder only opened as an
// existing validated one. Throws Failure::noWritableDirectory.
ValidatedSetupDirectory prepareCommandDirectoryForWriting(const std::filesystem::path& directory,
    const CommandDirectoryCandidates& = commandDirectoryCandidates(), const SetupFileAccess& = {});

// What a login shell's search path is gathered from. Nothing here is ever run: files are read as text.
struct LoginPathSources {
    // The process's own "PATH".
    std::optional<std::string> environmentPATH;
    // The system's etc/ is read below this folder.
    std::filesystem::path systemRoot = "/";
    std::filesystem::path homeDirectory;
    // What a relative entry is taken against.
    std::filesystem::path currentDirectory;

    // This process's PATH, "/", the home folder and the current folder.
    static LoginPathSources standard();
};

// The canonical folders (links resolved, then standardized) on the login search path, from:
// - the environment's PATH;
// - PATH= assignments of etc/environment and of the "*.conf" files of etc/environment.d/ and of
//   ~/.config/environment.d/, each folder's files in name order: an optional "export ", the value's
//   enclosing quotes removed, and pieces holding "$" (references to other values) dropped;
// - the ENV_PATH value of etc/login.defs, with or without its "PATH=";
// - ~/.local/bin when a line of ~/.profile that is not a comment names "$HOME/.local/bin", as the
//   distributions' default profile adds it at login once it exists.
// Values are split at ":"; every entry is trimmed of spaces and tabs, and empty ones are dropped.
// Whatever a file holds only ever adds folders.
std::set<std::string> loginPathDirectories(const LoginPathSources& = LoginPathSources::standard());

// Whether the login search path holds the folder, its links resolved and then standardized.
bool isOnLoginPath(const std::filesystem::path& directory, const LoginPathSources& = LoginPathSources::standard());

// The non-empty lines of a UTF-8 text file of at most 2 MiB, split at line feed, carriage return
// (alone or before a line feed), vertical tab, form feed, U+0085, U+2028 and U+2029; nothing for a file
// that cannot be read as such (a folder, a FIFO, bytes that are not UTF-8).
std::vector<std::string> pathEntries(const std::filesystem::path& file);

}
