#include "platform/desktop/DesktopKeyFile.h"

#include "platform/fs/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isKeyCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// "Key" or "Key[locale]".
bool isValidKey(std::string_view key)
{
    auto bracket = key.find('[');
    auto name = key.substr(0, bracket);
    if (name.empty() || !std::all_of(name.begin(), name.end(), isKeyCharacter))
        return false;
    if (bracket == std::string_view::npos)
        return true;
    auto locale = key.substr(bracket + 1);
    return locale.size() >= 2 && locale.back() == ']' && locale.find_first_of("[]") == locale.size() - 1;
}

bool isValidGroupName(std::string_view name)
{
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '[' || c == ']' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

std::string unescaped(std::string_view value)
{
    std::string result;
    result.reserve(value.size());
    for (std::size_t index = 0; index < value.size(); ++index) {
        if (value[index] != '\\' || index + 1 == value.size()) {
            result += value[index];
            continue;
        }
        switch (char next = value[++index]) {
        case 's': result += ' '; break;
        case 'n': result += '\n'; break;
        case 't': result += '\t'; break;
        case 'r': result += '\r'; break;
        case '\\': result += '\\'; break;
        default:
            // Not an escape of the format: it belongs to the value (an Exec line's own quoting).
            result += '\\';
            result += next;
        }
    }
    return result;
}

}

std::optional<DesktopKeyFile> DesktopKeyFile::parse(std::string_view text)
{
    if (text.size() > maximumBytes || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    DesktopKeyFile file;
    std::map<std::string, std::string>* group = nullptr;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        auto content = trimmed(line);
        if (content.empty() || content.front() == '#')
            continue;
        if (content.front() == '[') {
            if (content.back() != ']' || !isValidGroupName(content.substr(1, content.size() - 2)))
                return std::nullopt;
            std::string name(content.substr(1, content.size() - 2));
            auto [position, added] = file.m_groups.try_emplace(name);
            if (!added)
                return std::nullopt;
            if (file.m_firstGroup.empty())
                file.m_firstGroup = name;
            group = &position->second;
            continue;
        }
        auto equals = content.find('=');
        if (!group || equals == std::string_view::npos)
            return std::nullopt;
        auto key = trimmed(content.substr(0, equals));
        if (!isValidKey(key) || !group->try_emplace(std::string(key), unescaped(trimmed(content.substr(equals + 1)))).second)
            return std::nullopt;
    }
    return file;
}

std::optional<DesktopKeyFile> DesktopKeyFile::read(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0
        || static_cast<std::uint64_t>(status.st_size) > maximumBytes)
        return std::nullopt;
    // One byte more than allowed is asked for, so a file that grew since fstat is caught.
    std::string bytes(static_cast<std::size_t>(status.st_size) + 1, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        auto count = ::pread(fd, bytes.data() + filled, bytes.size() - filled, static_cast<off_t>(filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > maximumBytes)
        return std::nullopt;
    bytes.resize(filled);
    return parse(bytes);
}

std::optional<DesktopKeyFile> DesktopKeyFile::readFile(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd)
        return std::nullopt;
    return read(fd.get());
}

std::optional<std::string> DesktopKeyFile::value(const std::string& group, const std::string& key) const
{
    auto found = m_groups.find(group);
    if (found == m_groups.end())
        return std::nullopt;
    auto entry = found->second.find(key);
    if (entry == found->second.end())
        return std::nullopt;
    return entry->second;
}

}
