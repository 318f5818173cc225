#pragma once

#include "platform/process/ProcessHandle.h"
#include "platform/process/ProcessTable.h"

#include <map>
#include <optional>
#include <vector>

namespace kestrovane::test {

// A process table that answers scripted facts for the numbers it was given, one answer per read in
// turn (the last one repeats), and reads /proc for every other pinned process.
class ScriptedProcessTable final : public ProcessTable {
public:
    void set(pid_t pid, ProcessFacts facts) { script(pid, { std::move(facts) }); }
    void script(pid_t pid, std::vector<std::optional<ProcessFacts>> answers) { m_answers[pid] = { std::move(answers), 0 }; }
    int readsOf(pid_t pid) const
    {
        auto found = m_answers.find(pid);
        return found == m_answers.end() ? 0 : static_cast<int>(found->second.next);
    }

    std::optional<ProcessFacts> facts(pid_t pid) const override
    {
        auto found = m_answers.find(pid);
        if (found == m_answers.end() || found->second.answers.empty())
            return std::nullopt;
        auto& scripted = found->second;
        const auto index = std::min(scripted.next++, scripted.answers.size() - 1);
        return scripted.answers[index];
    }
    std::optional<ProcessFacts> facts(const ProcessHandle& process) const override
    {
        if (m_answers.contains(process.pid()))
            return facts(process.pid());
        return ProcessTable::system().facts(process);
    }

private:
    struct Answers {
        std::vector<std::optional<ProcessFacts>> answers;
        mutable std::size_t next = 0;
    };
    std::map<pid_t, Answers> m_answers;
};

}
