#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The key file format shared by desktop entries and D-Bus service files: "[Group]" headers, then
// "Key=Value" lines, "#" comments and blank lines. Values are kept unescaped (\s, \n, \t, \r, \\).
class DesktopKeyFile {
public:
    // Larger files are not read: no launcher needs more, and the reader holds the whole file.
    static constexpr std::size_t maximumBytes = 4'194'304;

    // Nothing for a malformed file: a line that is neither header, entry, comment nor blank; an entry
    // before the first group; a group or a key given twice.
    static std::optional<DesktopKeyFile> parse(std::string_view text);
    // The file read whole through the open descriptor (a regular file of at most maximumBytes) and
    // parsed; nothing when it cannot be read or is malformed.
    static std::optional<DesktopKeyFile> read(int fd);
    static std::optional<DesktopKeyFile> readFile(const std::string& path);

    const std::string& firstGroup() const { return m_firstGroup; }
    std::optional<std::string> value(const std::string& group, const std::string& key) const;

private:
    std::string m_firstGroup;
    std::map<std::string, std::map<std::string, std::string>> m_groups;
};

}
