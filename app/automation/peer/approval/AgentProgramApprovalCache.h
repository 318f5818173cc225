#pragma once

#include "app/automation/peer/identity/AutomationAgentKind.h"
#include "app/automation/peer/identity/AutomationRememberedAnswers.h"
#include "app/automation/peer/identity/AutomationRunningProgramInstance.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace kestrovane {

struct ProcessFacts;

// Which agent's program a process was found to run, or that it runs none, remembered for that process
// instance while it runs the very file it ran when judged (AutomationRunningProgramInstance, which says
// why no other process or file can share the key). Judging it walks the program's folders and reads the
// file, the largest part of a peer check, and the tool of one agent session connects for every call: the
// agent and each process between it and its host (a shell, a launcher) are judged on every connection.
//
// Why this stays sound: the key is what a read of the process through its pin shows on every call, so a
// remembered answer is only ever given for a read that matches it, and the checks of the file itself never
// go stale. The folders above it may change meanwhile, but not what this process runs: a program put
// there later is another file, judged afresh for the process that runs it. An approval lives 300 s of
// uptime at most. A refusal can never let anything in, so remembering one is safe by itself; it lives 10 s,
// so that an agent refused because of a folder the person has since put right is judged afresh soon. The
// user, liveness and pin checks of the process are made on every call, outside.
class AgentProgramApprovalCache {
public:
    static constexpr std::uint64_t approvalLifetimeNanoseconds = 300'000'000'000ull;
    static constexpr std::uint64_t refusalLifetimeNanoseconds = 10'000'000'000ull;
    static constexpr std::size_t capacity = 64;

    struct Key {
        AutomationRunningProgramInstance instance;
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
    std::optional<Answer> find(const Key& key, std::uint64_t uptimeNanoseconds) { return m_answers.find(key, uptimeNanoseconds); }
    void insert(const Key& key, Answer answer, std::uint64_t uptimeNanoseconds) { m_answers.insert(key, answer, uptimeNanoseconds); }

private:
    AutomationRememberedAnswers<Key, Answer> m_answers { capacity, approvalLifetimeNanoseconds, refusalLifetimeNanoseconds };
};

}
