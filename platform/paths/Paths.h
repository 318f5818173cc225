#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// Where the application keeps things on this desktop. Every answer can be overridden for tests.
namespace Paths {

std::filesystem::path homeDirectory();

// The path as people read it: the home folder at its start becomes "~" ("/home/ann/a.mov" gives
// "~/a.mov"). Any other path, and a home folder of "/", stay as they are.
std::string abbreviatedWithTilde(std::string_view path);

// "$XDG_DATA_HOME/Kestrovane" (default "~/.local/share/Kestrovane"); the development channel keeps
// its own folder "Kestrovane Dev" beside it so the two never touch each other's recovery state.
std::filesystem::path supportDirectory(bool developmentChannel = false);

// "$XDG_CONFIG_HOME/Kestrovane" (default "~/.config/Kestrovane"): one file per defaults suite.
std::filesystem::path configDirectory();

// "$XDG_STATE_HOME/Kestrovane" (default "~/.local/state/Kestrovane"), one for both channels: state that
// outlives a session but is no document of the user's, such as the locks of the coding-agent setup.
std::filesystem::path stateDirectory();

// The folder's place relative to the user's home ("/home/ann/.local/share" gives ".local/share"),
// both standardized; nothing for a folder outside the home (an XDG folder set elsewhere) or a home of "/".
std::optional<std::filesystem::path> relativeToHome(const std::filesystem::path& folder);

// "$XDG_CACHE_HOME/Kestrovane" (default "~/.cache/Kestrovane"), or "Kestrovane Dev" beside it for the
// development channel: files that may be rebuilt or are held only until they move elsewhere.
std::filesystem::path cacheDirectory(bool developmentChannel = false);

// The folder that a "user-dirs.dirs" text sets for the key ("XDG_PICTURES_DIR"): a "$HOME/..." or
// absolute value, the last line for the key winning. None when the text sets none, or sets the home
// folder itself, which disables that folder.
std::optional<std::filesystem::path> userDirectorySetting(std::string_view userDirsText, std::string_view key, const std::filesystem::path& home);

// The user's Desktop folder: the XDG user directory "XDG_DESKTOP_DIR" of
// "$XDG_CONFIG_HOME/user-dirs.dirs" (a "$HOME/..." or absolute value), else "~/Desktop". A value naming
// the home folder itself means the desktop is disabled, which also gives "~/Desktop". The folder need
// not exist.
std::filesystem::path desktopDirectory();

// The user's videos folder, by the same rules: "XDG_VIDEOS_DIR", else "~/Videos". The folder need not
// exist.
std::filesystem::path videosDirectory();

// The user's pictures folder, by the same rules: "XDG_PICTURES_DIR", else "~/Pictures". The folder need
// not exist.
std::filesystem::path picturesDirectory();

// "$TMPDIR", else "/tmp".
std::filesystem::path temporaryDirectory();

// This user's scratch folder, for files that only this user may read and that need not outlive the
// session (screenshots on their way, clipboard copies): "$XDG_RUNTIME_DIR/kestrovane", a folder that
// only this user can make things in, else "scratch" in this user's cache folder
// ("$XDG_CACHE_HOME/Kestrovane/scratch"). Never a name in the shared temporary folder: another local
// user could make it first and so hold every copy back. The folder need not exist;
// ScratchDirectory::open makes and checks it.
std::filesystem::path scratchDirectory();

// The folder above the running program's bin/ folder: bin/ holds the programs, share/kestrovane/ the
// resources. A program not running from a bin/ folder uses its own folder's parent all the same.
std::filesystem::path installTree();
std::filesystem::path resourceDirectory();
// The resources folder of any install tree (or of a build tree, which mirrors one).
std::filesystem::path resourceDirectory(const std::filesystem::path& installTree);
std::filesystem::path programPath(const std::string& name);

// The system's resolved path (what realpath answers) of a non-empty path without zero characters;
// nothing when it does not resolve.
std::optional<std::string> canonicalPath(std::string_view path);

// The file the running program was started from: its /proc/self/exe link read whole, then resolved.
// Nothing when either step fails (a program that was deleted meanwhile, say).
std::optional<std::filesystem::path> runningProgram();

// The install tree of a resolved program: the parent of its folder, which must be named exactly
// "bin". Unlike installTree(), there is no fallback: checks of who we are must not guess.
std::optional<std::filesystem::path> treeOfProgram(const std::filesystem::path& resolvedProgram);

// The install tree of the running program, by the rule above; no override applies.
std::optional<std::filesystem::path> runningProgramTree();

struct Overrides {
    std::optional<std::filesystem::path> home;
    std::optional<std::filesystem::path> dataHome;
    std::optional<std::filesystem::path> configHome;
    std::optional<std::filesystem::path> temporaryDirectory;
    std::optional<std::filesystem::path> installTree;
    std::optional<std::filesystem::path> cacheHome;
    std::optional<std::filesystem::path> stateHome;
};

// Replaces the answers above for its lifetime (process-wide; tests use one at a time).
class ScopedOverrides {
public:
    explicit ScopedOverrides(Overrides);
    ~ScopedOverrides();
    ScopedOverrides(const ScopedOverrides&) = delete;
    ScopedOverrides& operator=(const ScopedOverrides&) = delete;

private:
    Overrides m_previous;
};

}

}
