#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace kestrovane {

// Decides, under one lock, whether a draft write made from an older editor state may still reach the
// disk. The lock is held across the whole commit and across a draft's removal, so a removal never
// interleaves with a commit and a write that lost the race to a save or a discard never starts. The
// draft store takes the recovery lease's state lock inside, so the order is always this lock first.
class EditDraftWriteGate {
public:
    // Runs the commit while holding the lock and answers its result; none, without running it, when
    // the gate is closed or the generation is superseded. An error of the commit passes on.
    template<typename Commit>
    auto commitIfCurrent(std::uint64_t generation, Commit&& commit) -> std::optional<std::invoke_result_t<Commit>>
    {
        std::lock_guard guard(m_lock);
        if (m_isClosed || (m_supersededThrough && *m_supersededThrough >= generation))
            return std::nullopt;
        return std::forward<Commit>(commit)();
    }

    // Writes of this generation and older may no longer commit; never lowers the mark.
    void supersede(std::uint64_t through);
    // No write commits any more, for good.
    void close();

    template<typename Action>
    decltype(auto) withLock(Action&& action)
    {
        std::lock_guard guard(m_lock);
        return std::forward<Action>(action)();
    }

    std::optional<std::uint64_t> supersededThrough() const;
    bool isClosed() const;

private:
    mutable std::mutex m_lock;
    std::optional<std::uint64_t> m_supersededThrough;
    bool m_isClosed = false;
};

}
