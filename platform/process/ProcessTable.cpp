#include "platform/process/ProcessTable.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace kestrovane::ProcessTable {

namespace {

std::optional<std::string> statLine(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[1024];
    ssize_t count;
    do
        count = ::read(fd, buffer, sizeof buffer);
    while (count < 0 && errno == EINTR);
    ::close(fd);
    if (count <= 0)
        return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(count));
}

// The fields after the command name, which is in parentheses and may itself hold spaces and ")":
// the last ")" ends it. The first of them is field 3 (the state).
std::optional<std::string_view> fieldsAfterName(const std::string& line)
{
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size())
        return std::nullopt;
    return std::string_view(line).substr(close + 2);
}

std::optional<std::string_view> field(std::string_view fields, int number)
{
    for (int index = 3; index < number; ++index) {
        auto space = fields.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        fields.remove_prefix(space + 1);
    }
    return fields.substr(0, fields.find(' '));
}

}

std::optional<std::uint64_t> startTicks(pid_t pid)
{
    auto line = statLine(pid);
    auto fields = line ? fieldsAfterName(*line) : std::nullopt;
    auto text = fields ? field(*fields, 22) : std::nullopt;
    if (!text)
        return std::nullopt;
    std::uint64_t ticks = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), ticks);
    if (error != std::errc() || end != text->data() + text->size())
        return std::nullopt;
    return ticks;
}

std::optional<double> launchDate(pid_t pid)
{
    auto ticks = startTicks(pid);
    long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || perSecond <= 0)
        return std::nullopt;
    return static_cast<double>(*ticks) / static_cast<double>(perSecond);
}

std::optional<std::string> executablePath(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string target(4096, '\0');
    ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    return target;
}

bool hasEnded(pid_t pid)
{
    auto line = statLine(pid);
    auto fields = line ? fieldsAfterName(*line) : std::nullopt;
    return !fields || fields->empty() || fields->front() == 'Z' || fields->front() == 'X';
}

}
