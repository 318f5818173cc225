#pragma once

#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/ProgramSearch.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrovane {

// Which desktop entry launches a program: the "applications" folders of the XDG data folders, the
// user's first, searched as a desktop's launcher does. An entry id found in an earlier folder hides
// every later entry of that id.
class DesktopEntryIndex {
public:
    struct Found {
        std::filesystem::path path;
        // The desktop-file id: the path below the applications folder, "/" read as "-"
        // ("kde/konsole.desktop" is "kde-konsole.desktop").
        std::string id;
        DesktopEntry entry;
        // The D-Bus service file the program came from, for a D-Bus activatable entry.
        std::optional<std::filesystem::path> serviceFile;
    };

    // The data folders in search order, and the PATH that bare program names are looked up in.
    // Bare names are looked up by ProgramSearch, on that clock.
    DesktopEntryIndex(std::vector<std::filesystem::path> dataDirectories, std::string searchPath,
        ProgramSearch::Clock now = FileContentIdentity::coarseRealTime);
    // $XDG_DATA_HOME (default ~/.local/share), then each of $XDG_DATA_DIRS (default
    // /usr/local/share:/usr/share), relative folders left out; the process's PATH.
    static DesktopEntryIndex fromEnvironment();

    const std::vector<std::filesystem::path>& dataDirectories() const { return m_dataDirectories; }

    // The first entry of Type "Application" whose program resolves to the canonical executable.
    std::optional<Found> entryFor(const std::filesystem::path& canonicalExecutable) const;
    // The entry at the path, when it lies below one of the applications folders and reads.
    std::optional<Found> entryAt(const std::filesystem::path&) const;

    // The canonical program the entry runs: for a D-Bus activatable one the first word of the Exec
    // of its service file "dbus-1/services/<id without .desktop>.service" (the first found), else
    // its TryExec or the first word of its Exec, absolute or looked up in PATH.
    std::optional<std::filesystem::path> programOf(Found&) const;

private:
    // The device and inode of a file, as stat following links gives them.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
    };
    // With a file the program must be, a program found to be another file is not resolved: it cannot
    // resolve to that file's canonical path, so the answer is nothing, as it would not be equal anyway.
    std::optional<std::filesystem::path> programOf(Found&, const std::optional<FileIdentity>& mustBe, ProgramSearch&) const;
    std::optional<std::filesystem::path> resolvedProgram(const std::string& program, const std::optional<FileIdentity>& mustBe, ProgramSearch&) const;

    std::vector<std::filesystem::path> m_dataDirectories;
    // Shared by the indexes made of the same PATH text, never changed.
    std::shared_ptr<const std::vector<std::filesystem::path>> m_searchPath;
    ProgramSearch::Clock m_now;
};

}
