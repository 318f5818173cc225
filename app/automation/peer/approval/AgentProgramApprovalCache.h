#pragma once

#include "app/automation/peer/identity/AutomationAgentKind.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kestrovane {

struct ProcessFacts;

// Which agent's program a process was found to run, or that it runs none, remembered for that process instance while it runs
// the very file it ran when judged. Judging it walks the program's folders and reads the file, the
// largest part of a peer check, and the tool of one agent session connects for every call.
//
// Why this stays sound: the key is what a read of the process through its pin shows on every call, so a
// remembered answer is only ever given for a read that matches it. The number with the start time names
// one process instance (a number handed out again within the same clock tick would need every number of
// the system given out in between); the exe link, the device and inode name the file it runs, so a
// process that runs another program (exec) misses; the size and both file times change whenever that
// very file is rewritten, renamed, linked, unlinked, or given another mode or owner, so the checks of
// the file itself never go stale. The folders above it may change meanwhile, but not what this process
// runs: a program put there later is another file, judged afresh for the process that runs it. Only a
// file whose times lie long enough in the past to be told apart from any later change is remembered
// (FileContentIdentity::settledAt), and an approval lives 300 s of uptime at most. A refusal can never let
// anything in, so remembering one is safe by itself; it lives 10 s, so that an agent refused because of a
// folder the person has since put right is judged afresh soon. The user, liveness and pin checks of the
// process are made on every call, outside.
class AgentProgramApprovalCache {
public:
    static constexpr std::uint64_t approvalLifetimeNanoseconds = 300'000'000'000ull;
    static constexpr std::uint64_t refusalLifetimeNanoseconds = 10'000'000'000ull;
    static constexpr std::size_t capacity = 64;

    struct Key {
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
        // The agents' program places are worked out from the home folder.
        std::filesystem::path home;

        auto operator<=>(const Key&) const = default;
    };

    // The key of a read whose running file could be opened and has settled by the file clock's now;
    // nothing otherwise (a process that hides its running file, a file changed a moment ago).
    static std::optional<Key> keyOf(const ProcessFacts&, const std::filesystem::path& home, std::int64_t fileClockNowNanoseconds);

    // What a process runs: an agent's program, or none (nothing).
    using Answer = std::optional<AutomationAgentKind>;
    // The remembered answer for the key; nothing when none is remembered.
    std::optional<Answer> find(const Key&, std::uint64_t uptimeNanoseconds);
    void insert(const Key&, Answer, std::uint64_t uptimeNanoseconds);

private:
    struct Entry {
        Answer answer;
        std::uint64_t insertedAtNanoseconds = 0;
    };

    void removeExpired(std::uint64_t now);

    std::mutex m_lock;
    std::map<Key, Entry> m_entries;
};

}
