#include "platform/desktop/DesktopEntry.h"

#include "platform/desktop/DesktopKeyFile.h"

#include <algorithm>

namespace kestrovane {

namespace {

const std::string group = "Desktop Entry";

std::optional<DesktopEntry> entryOf(const std::optional<DesktopKeyFile>& file)
{
    if (!file || file->firstGroup() != group)
        return std::nullopt;
    DesktopEntry entry;
    auto type = file->value(group, "Type");
    if (!type || type->empty())
        return std::nullopt;
    entry.type = *type;
    entry.name = file->value(group, "Name");
    entry.exec = file->value(group, "Exec");
    entry.tryExec = file->value(group, "TryExec");
    if (auto activatable = file->value(group, "DBusActivatable")) {
        if (*activatable != "true" && *activatable != "false")
            return std::nullopt;
        entry.dbusActivatable = *activatable == "true";
    }
    const auto listed = file->value(group, "Categories").value_or("");
    std::string_view categories = listed;
    while (!categories.empty()) {
        auto end = categories.find(';');
        if (auto category = categories.substr(0, end); !category.empty())
            entry.categories.emplace_back(category);
        categories = end == std::string_view::npos ? std::string_view() : categories.substr(end + 1);
    }
    return entry;
}

}

std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text)
{
    return entryOf(DesktopKeyFile::parse(text));
}

std::optional<DesktopEntry> DesktopEntry::read(int fd)
{
    return entryOf(DesktopKeyFile::read(fd));
}

std::optional<DesktopEntry> DesktopEntry::readFile(const std::string& path)
{
    return entryOf(DesktopKeyFile::readFile(path));
}

bool DesktopEntry::hasCategory(std::string_view category) const
{
    return std::find(categories.begin(), categories.end(), category) != categories.end();
}

std::optional<std::string> DesktopEntry::program() const
{
    if (tryExec && !tryExec->empty())
        return tryExec;
    return exec ? firstExecWord(*exec) : std::nullopt;
}

std::optional<std::string> DesktopEntry::firstExecWord(std::string_view exec)
{
    auto start = exec.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    exec.remove_prefix(start);
    if (exec.front() != '"') {
        return std::string(exec.substr(0, exec.find(' ')));
    }
    std::string word;
    for (std::size_t index = 1; index < exec.size(); ++index) {
        char c = exec[index];
        if (c == '"')
            return word.empty() ? std::nullopt : std::optional(word);
        if (c == '\\' && index + 1 < exec.size())
            c = exec[++index];
        word += c;
    }
    return std::nullopt;
}

}
