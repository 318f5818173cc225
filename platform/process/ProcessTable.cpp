#include "platform/process/ProcessTable.h"

#include "platform/process/ProcessHandle.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane {

namespace {

constexpr std::size_t statLimit = 4096;
constexpr std::size_t statusLimit = 16384;
constexpr std::size_t commandLineLimit = 4096;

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
std::optional<std::string_view> fieldsAfterName(std::string_view line)
{
    auto close = line.rfind(')');
    if (close == std::string_view::npos || close + 2 > line.size())
        return std::nullopt;
    return line.substr(close + 2);
}

std::optional<std::string_view> field(std::string_view fields, int number)
{
    for (int index = 3; index < number; ++index) {
        auto space = fields.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        fields.remove_prefix(space + 1);
    }
    auto text = fields.substr(0, fields.find_first_of(" \n"));
    if (text.empty())
        return std::nullopt;
    return text;
}

// A whole decimal number that fits the type; anything else (a sign, a fraction, a number too large)
// is no number.
template<typename Number>
std::optional<Number> number(std::string_view text)
{
    Number value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::uint64_t> startTicksOf(std::string_view line)
{
    auto fields = fieldsAfterName(line);
    auto text = fields ? field(*fields, 22) : std::nullopt;
    return text ? number<std::uint64_t>(*text) : std::nullopt;
}

bool isEndedState(std::string_view fields)
{
    return fields.empty() || fields.front() == 'Z' || fields.front() == 'X';
}

// The real and effective user of the "Uid:" line of a status text: the first two of its four numbers.
bool readUserIDs(std::string_view status, ProcessFacts& facts)
{
    constexpr std::string_view label = "\nUid:";
    auto at = status.find(label);
    if (at == std::string_view::npos)
        return false;
    auto line = status.substr(at + label.size());
    line = line.substr(0, line.find('\n'));
    std::optional<uid_t> ids[2];
    for (auto& id : ids) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos)
            return false;
        line.remove_prefix(start);
        auto end = line.find_first_of(" \t");
        id = number<uid_t>(line.substr(0, end));
        if (!id)
            return false;
        line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    }
    facts.realUserID = *ids[0];
    facts.effectiveUserID = *ids[1];
    return true;
}

std::vector<std::string> argumentsOf(std::string_view commandLine)
{
    std::vector<std::string> arguments;
    while (!commandLine.empty()) {
        auto end = commandLine.find('\0');
        arguments.emplace_back(commandLine.substr(0, end));
        commandLine.remove_prefix(end == std::string_view::npos ? commandLine.size() : end + 1);
    }
    return arguments;
}

void readExecutable(const ProcessHandle& process, ProcessFacts& facts)
{
    int error = 0;
    auto running = process.openExecutable(&error);
    struct stat status {};
    if (!running || ::fstat(running.get(), &status) != 0) {
        facts.executableError = running ? errno : error;
        return;
    }
    const auto nanoseconds = [](const timespec& time) { return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    facts.executable = RunningExecutable { .device = status.st_dev,
        .inode = status.st_ino,
        .owner = status.st_uid,
        .size = static_cast<std::int64_t>(status.st_size),
        .modifiedNanoseconds = nanoseconds(status.st_mtim),
        .changedNanoseconds = nanoseconds(status.st_ctim) };
}

// The tick count since boot as seconds and microseconds. Never offset by the boot time: that is
// recomputed on every read of /proc/stat and would make two reads of one process differ.
bool readStartTime(std::string_view line, ProcessFacts& facts)
{
    auto ticks = startTicksOf(line);
    long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || perSecond <= 0)
        return false;
    const auto rate = static_cast<std::uint64_t>(perSecond);
    facts.startSeconds = *ticks / rate;
    facts.startMicroseconds = (*ticks % rate) * 1'000'000 / rate;
    return true;
}

// The parent and start time of a "stat" text; nothing for a process that has ended (a zombie) or text
// that does not read as the kernel writes it.
std::optional<ProcessFacts> statFacts(pid_t pid, std::string_view stat)
{
    auto fields = fieldsAfterName(stat);
    if (!fields || isEndedState(*fields))
        return std::nullopt;
    ProcessFacts facts;
    facts.pid = pid;
    auto parent = field(*fields, 4);
    auto parentPID = parent ? number<pid_t>(*parent) : std::nullopt;
    if (!parentPID || *parentPID < 0 || !readStartTime(stat, facts))
        return std::nullopt;
    facts.parentPID = *parentPID;
    return facts;
}

// The command name of a "stat" text: what its "comm" entry holds (the kernel prints both from the same
// name, only ending "comm" with a line feed), between the "(" after the number and the last ")".
std::optional<std::string> commandNameOf(std::string_view stat)
{
    auto open = stat.find('(');
    auto close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    return std::string(stat.substr(open + 1, close - open - 1));
}

// Every entry is read through the pinned folder; a process that ended meanwhile may have answered
// some of them from its remains, so the read counts only if it still runs afterwards.
std::optional<ProcessFacts> unlessEnded(const ProcessHandle& process, std::optional<ProcessFacts> facts)
{
    if (process.hasExited())
        return std::nullopt;
    return facts;
}

// The parent, start time and users of the pinned process: its "stat" entry, with the users asked of
// its pidfd where the kernel answers so (the same credentials its "status" entry prints, without that
// text to produce), else read from "status". The command name of the same read goes to `command`.
std::optional<ProcessFacts> readStatAndUsers(const ProcessHandle& process, std::optional<std::string>& command)
{
    auto stat = process.readStatEntry(statLimit);
    if (!stat)
        return std::nullopt;
    command = commandNameOf(*stat);
    if (auto users = process.users()) {
        auto facts = statFacts(process.pid(), *stat);
        if (facts) {
            facts->realUserID = users->real;
            facts->effectiveUserID = users->effective;
        }
        return facts;
    }
    auto status = process.readEntry("status", statusLimit);
    return status ? ProcessTable::parse(process.pid(), *stat, *status) : std::nullopt;
}

std::optional<ProcessFacts> readFacts(const ProcessHandle& process)
{
    std::optional<std::string> command;
    auto facts = readStatAndUsers(process, command);
    // Only its start matters (a service manager's --user), and a long one must not hide the process.
    auto commandLine = process.readEntryStart("cmdline", commandLineLimit);
    if (!facts || !command || !commandLine)
        return std::nullopt;
    facts->commandName = std::move(*command);
    facts->arguments = argumentsOf(*commandLine);
    facts->executableLink = process.executableLinkText();
    readExecutable(process, *facts);
    return unlessEnded(process, std::move(facts));
}

std::optional<ProcessFacts> readIdentityFacts(const ProcessHandle& process)
{
    std::optional<std::string> command;
    auto facts = readStatAndUsers(process, command);
    if (!facts)
        return std::nullopt;
    facts->executableLink = process.executableLinkText();
    if (!facts->executableLink) {
        if (!command)
            return std::nullopt;
        facts->commandName = std::move(*command);
    }
    return unlessEnded(process, std::move(facts));
}

class SystemProcessTable final : public ProcessTable {
public:
    std::optional<ProcessFacts> facts(pid_t pid) const override
    {
        auto process = ProcessHandle::open(pid);
        return process ? readFacts(*process) : std::nullopt;
    }
    std::optional<ProcessFacts> facts(const ProcessHandle& process) const override { return readFacts(process); }
    std::optional<ProcessFacts> identityFacts(pid_t pid) const override
    {
        auto process = ProcessHandle::open(pid);
        return process ? readIdentityFacts(*process) : std::nullopt;
    }
    std::optional<ProcessFacts> identityFacts(const ProcessHandle& process) const override { return readIdentityFacts(process); }
    std::optional<PinnedProcessFacts> pinnedFacts(pid_t pid) const override
    {
        auto process = ProcessHandle::open(pid);
        auto facts = process ? readFacts(*process) : std::nullopt;
        if (!facts)
            return std::nullopt;
        return PinnedProcessFacts { .facts = std::move(*facts), .process = std::make_shared<const ProcessHandle>(std::move(*process)) };
    }
};

}

std::optional<ProcessFacts> ProcessTable::parse(pid_t pid, std::string_view stat, std::string_view status)
{
    auto facts = statFacts(pid, stat);
    if (!facts || !readUserIDs("\n" + std::string(status), *facts))
        return std::nullopt;
    return facts;
}

std::optional<ProcessFacts> ProcessTable::startAndUsers(const ProcessHandle& process)
{
    std::optional<std::string> command;
    return unlessEnded(process, readStatAndUsers(process, command));
}

std::optional<PinnedProcessFacts> ProcessTable::pinnedFacts(pid_t pid) const
{
    auto read = facts(pid);
    if (!read)
        return std::nullopt;
    return PinnedProcessFacts { .facts = std::move(*read), .process = nullptr };
}

std::optional<ProcessFacts> ProcessTable::identityFactsAgain(const PinnedProcessFacts& read) const
{
    return read.process ? identityFacts(*read.process) : identityFacts(read.facts.pid);
}

const ProcessTable& ProcessTable::system()
{
    static const SystemProcessTable table;
    return table;
}

std::optional<std::uint64_t> ProcessTable::startTicks(pid_t pid)
{
    auto line = statLine(pid);
    return line ? startTicksOf(*line) : std::nullopt;
}

std::optional<double> ProcessTable::launchDate(pid_t pid)
{
    auto ticks = startTicks(pid);
    long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticks || perSecond <= 0)
        return std::nullopt;
    return static_cast<double>(*ticks) / static_cast<double>(perSecond);
}

std::optional<double> ProcessTable::bootTime()
{
    std::ifstream stat("/proc/stat");
    std::string line;
    constexpr std::string_view prefix = "btime ";
    while (std::getline(stat, line)) {
        if (line.starts_with(prefix)) {
            auto seconds = number<std::uint64_t>(std::string_view(line).substr(prefix.size()));
            return seconds ? std::optional<double>(static_cast<double>(*seconds)) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<double> ProcessTable::wallClockStart(pid_t pid)
{
    auto sinceBoot = launchDate(pid);
    auto boot = bootTime();
    if (!sinceBoot || !boot)
        return std::nullopt;
    return *boot + *sinceBoot;
}

std::optional<std::string> ProcessTable::executablePath(pid_t pid)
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

bool ProcessTable::hasEnded(pid_t pid)
{
    auto line = statLine(pid);
    auto fields = line ? fieldsAfterName(*line) : std::nullopt;
    return !fields || isEndedState(*fields);
}

}
