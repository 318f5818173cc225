#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// A freedesktop desktop entry (the "[Desktop Entry]" group of a .desktop file): what a desktop's
// launcher shows and runs for an application.
struct DesktopEntry {
    static constexpr std::size_t maximumBytes = 4'194'304;

    std::string type;
    std::optional<std::string> name;
    std::optional<std::string> exec;
    std::optional<std::string> tryExec;
    std::vector<std::string> categories;
    bool dbusActivatable = false;

    bool operator==(const DesktopEntry&) const = default;

    // Nothing for a malformed file: not a key file, "[Desktop Entry]" not its first group, no Type,
    // or a DBusActivatable other than "true" or "false".
    static std::optional<DesktopEntry> parse(std::string_view text);
    // Read whole through the open descriptor: a regular file of at most maximumBytes.
    static std::optional<DesktopEntry> read(int fd);
    // Opened without following a symbolic link.
    static std::optional<DesktopEntry> readFile(const std::string& path);

    bool hasCategory(std::string_view) const;
    // The program the entry names: TryExec, else the first word of Exec with its quoting removed.
    std::optional<std::string> program() const;

    // The first word of an Exec line: double quotes group, and inside them a backslash takes the next
    // character literally. Nothing for an empty line or an unclosed quote.
    static std::optional<std::string> firstExecWord(std::string_view exec);
};

}
