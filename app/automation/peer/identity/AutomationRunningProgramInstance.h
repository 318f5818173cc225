#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kestrovane {

struct ProcessFacts;

// One process instance running one unchanged file, as a read of the process through its pin names it:
// what the peer check may keep what it found of a process by.
//
// Why it names no other: the number with the start time names one process instance (a number handed
// out again within the same clock tick would need every number of the system given out in between);
// the exe link, the device and inode name the file it runs, so a process that runs another program
// (exec) is another key; the size and both file times change whenever that very file is rewritten,
// renamed, linked, unlinked, or given another mode or owner. Only a file whose times lie long enough in
// the past to be told apart from any later change has a key (FileContentIdentity::settledAt).
struct AutomationRunningProgramInstance {
    pid_t pid = 0;
    std::uint64_t startSeconds = 0;
    std::uint64_t startMicroseconds = 0;
    uid_t realUserID = 0;
    uid_t effectiveUserID = 0;
    std::string executableLink;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    uid_t owner = 0;
    std::int64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::int64_t changedNanoseconds = 0;

    // The instance of a read whose running file could be opened and has settled by the file clock's
    // now; nothing otherwise (a process that hides its running file, a file changed a moment ago).
    static std::optional<AutomationRunningProgramInstance> of(const ProcessFacts&, std::int64_t fileClockNowNanoseconds);

    auto operator<=>(const AutomationRunningProgramInstance&) const = default;
};

}
