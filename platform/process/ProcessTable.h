#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace kestrovane {

class ProcessHandle;

// The file a process runs, as fstat of it, opened through the process's exe link, shows it. The size and
// both times (in nanoseconds) tell a file rewritten, renamed, linked, unlinked or given another mode or
// owner since an earlier read: each of those stamps its change time.
struct RunningExecutable {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    uid_t owner = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const RunningExecutable&) const = default;
};

// What one read of a process's /proc folder says about it.
struct ProcessFacts {
    pid_t pid = 0;
    pid_t parentPID = 0;
    // The start time since boot, in whole seconds and the microseconds beyond them.
    std::uint64_t startSeconds = 0;
    std::uint64_t startMicroseconds = 0;
    uid_t realUserID = 0;
    uid_t effectiveUserID = 0;
    // The exe link's text; nothing when the link cannot be followed: another user's process, or one of
    // ours that made itself non-dumpable. The command name is then all that tells what it runs.
    std::optional<std::string> executableLink;
    std::string commandName;
    // The file the process runs, opened through its exe link; nothing when it cannot be opened, with
    // the open's errno in executableError (EACCES or EPERM: a process that is not dumpable and not
    // ours to inspect; ENOENT: it has ended).
    std::optional<RunningExecutable> executable;
    int executableError = 0;
    // The fields of the command line's first 4096 bytes, the last one cut there when it is longer.
    std::vector<std::string> arguments;

    bool operator==(const ProcessFacts&) const = default;
};

// One read of a process, and the pin it was read through: what is read through the pin later is of
// that very process, never of another that was given its number since.
struct PinnedProcessFacts {
    ProcessFacts facts;
    // None from a table that reads by number alone (a scripted one).
    std::shared_ptr<const ProcessHandle> process;
};

// The process table: what /proc says about a running process. Every answer is read afresh; a process
// that has gone (or is a zombie), or whose entry cannot be read, gives nothing. The interface lets
// callers that judge processes be driven by scripted tables; system() is the one that reads /proc.
class ProcessTable {
public:
    virtual ~ProcessTable() = default;

    // One read of the process with that number.
    virtual std::optional<ProcessFacts> facts(pid_t) const = 0;
    // One read of a pinned process, through its own folder.
    virtual std::optional<ProcessFacts> facts(const ProcessHandle&) const = 0;
    // One read of what names a process: its parent, start time and users, its exe link, and its command
    // name only where the link cannot be followed. The command line and the running file are left
    // out (empty), so a reader that compares a process with an earlier read of it pays for no more.
    // A table that reads no lighter answers its full facts.
    virtual std::optional<ProcessFacts> identityFacts(pid_t pid) const { return facts(pid); }
    virtual std::optional<ProcessFacts> identityFacts(const ProcessHandle& process) const { return facts(process); }

    // One read of the process with that number through a pin kept for reading it again. A table that
    // does not pin answers facts(pid) and no pin.
    virtual std::optional<PinnedProcessFacts> pinnedFacts(pid_t) const;
    // identityFacts of the process read earlier: through its pin, or by its number where it has none.
    std::optional<ProcessFacts> identityFactsAgain(const PinnedProcessFacts&) const;

    static const ProcessTable& system();
    // The parent, start time and users of the texts of a process's "stat" and "status" entries;
    // nothing for a process that has ended (a zombie) or for text that does not read as the kernel
    // writes it (fields missing, numbers out of range).
    static std::optional<ProcessFacts> parse(pid_t, std::string_view stat, std::string_view status);
    // The parent, start time and users of a pinned process and nothing else: its "stat" entry and its
    // credentials (asked of its pidfd where the kernel answers so, else its "status" entry); nothing
    // once it has ended.
    static std::optional<ProcessFacts> startAndUsers(const ProcessHandle&);

    // The process's start time in clock ticks since boot (field 22 of /proc/<pid>/stat): an integer that
    // every reader sees alike, so two processes can compare it exactly.
    static std::optional<std::uint64_t> startTicks(pid_t);
    // startTicks in seconds since boot.
    static std::optional<double> launchDate(pid_t);
    // When the system booted, in wall-clock seconds since 1970: the "btime" line of /proc/stat, whole
    // seconds that the kernel works out afresh from the adjusted clock, so it may move by a second.
    static std::optional<double> bootTime();
    // The process's start in wall-clock seconds since 1970: launchDate plus bootTime.
    static std::optional<double> wallClockStart(pid_t);
    // The program the process runs, its /proc/<pid>/exe link read.
    static std::optional<std::string> executablePath(pid_t);
    // Whether the process has ended: gone, or a zombie waiting to be reaped.
    static bool hasEnded(pid_t);
};

}
