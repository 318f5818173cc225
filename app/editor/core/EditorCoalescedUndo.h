#pragma once

#include "app/editor/core/EditorSnapshotUndoKey.h"
#include "app/editor/core/ScopedFlag.h"
#include "platform/exec/MainExecutor.h"
#include "platform/signal/Signal.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kestrovane {

// The coalesced undo of an editor's settings groups: a burst of changes to one group becomes one step,
// filed once no change has followed for delaySeconds. A group is pending exactly while its burst is
// open, that is while it holds the group's state from before the burst. What a state is and how its
// step is filed are the editor's; this keeps the bursts, their timers and the order they are filed in.
// Main thread only.
template<typename Snapshot>
class EditorCoalescedUndo {
public:
    using Key = EditorSnapshotUndoKey;
    static constexpr double delaySeconds = 0.35;

    // The timers run on the executor. Every schedule is announced, since undo availability counts the
    // pending groups.
    EditorCoalescedUndo(MainExecutor* executor, Signal<>& scheduleAnnounced)
        : m_executor(executor)
        , m_scheduleAnnounced(scheduleAnnounced)
    {
    }
    EditorCoalescedUndo(const EditorCoalescedUndo&) = delete;
    EditorCoalescedUndo& operator=(const EditorCoalescedUndo&) = delete;

    // Opens the group's burst with the state `before` takes, unless it is open already: a burst keeps
    // the state from before its first change, however many changes follow.
    void begin(Key key, const std::function<Snapshot()>& before)
    {
        if (!m_before.contains(key))
            m_before.emplace(key, before());
    }
    bool isPending(Key key) const { return m_before.contains(key); }
    bool hasPending() const { return !m_before.empty(); }
    // The state from before the open burst; none when the group is not pending.
    const Snapshot* before(Key key) const
    {
        const auto found = m_before.find(key);
        return found == m_before.end() ? nullptr : &found->second;
    }

    // (Re)arms the group's timer, which runs the body delaySeconds after this latest change, and files
    // the change under the name and the next number.
    void schedule(Key key, const std::string& actionName, MainExecutor::Task body)
    {
        disarm(key);
        m_timers[key] = m_executor->postAfter(delaySeconds, std::move(body));
        m_latestActionNames[key] = actionName;
        m_latestChangeNumbers[key] = ++m_scheduleCount;
        m_scheduleAnnounced.emit();
    }
    // Disarms the group's timer and forgets its latest name and number; the burst stays open.
    void cancelSchedule(Key key)
    {
        disarm(key);
        m_timers.erase(key);
        m_latestActionNames.erase(key);
        m_latestChangeNumbers.erase(key);
    }
    // Closes the burst, its timer disarmed, and answers the state from before it; none when the group
    // was not pending.
    std::optional<Snapshot> close(Key key)
    {
        cancelSchedule(key);
        auto pending = m_before.extract(key);
        if (pending.empty())
            return std::nullopt;
        return std::move(pending.mapped());
    }

    bool isArmed(Key key) const { return m_timers.contains(key); }
    // The name and the number of the group's latest scheduled change; none while it is disarmed.
    std::optional<std::string> latestActionName(Key key) const { return valueOf(m_latestActionNames, key); }
    std::optional<std::uint64_t> latestChangeNumber(Key key) const { return valueOf(m_latestChangeNumbers, key); }
    // The schedules over the whole life. Raised before each number is given, so the first change is 1,
    // and never lowered, so a later change always sorts after the earlier ones.
    std::uint64_t scheduleCount() const { return m_scheduleCount; }

    // The pending groups, the one whose latest change is oldest first, so that filed in this order its
    // step lies lowest in the history. A group without a scheduled change counts as 0; ties keep the
    // fixed order of the keys.
    std::vector<Key> pendingInFlushOrder() const
    {
        std::vector<Key> pending;
        std::ranges::copy_if(EditorSnapshotUndoKeys::all, std::back_inserter(pending), [this](Key key) { return isPending(key); });
        std::ranges::stable_sort(pending, {}, [this](Key key) { return latestChangeNumber(key).value_or(0); });
        return pending;
    }

    // Files each pending group with fileOne, in the flush order worked out before the first. Filing a
    // step files the other pending groups first, which would call this again: such a call does nothing,
    // so the first pass stays in charge and every group becomes a step of its own.
    void flushAll(const std::function<void(Key)>& fileOne)
    {
        if (m_isFlushing)
            return;
        ScopedFlag flushing(m_isFlushing);
        for (auto key : pendingInFlushOrder())
            fileOne(key);
    }
    bool isFlushing() const { return m_isFlushing; }

    // While the answered scope lives an undo or redo is applying a state, and the editor's changes are
    // only applied, inside no burst. Scopes nest.
    [[nodiscard]] ScopedFlag applyingUndo() { return ScopedFlag(m_isApplyingUndo); }
    bool isApplyingUndo() const { return m_isApplyingUndo; }

private:
    void disarm(Key key) const
    {
        if (const auto armed = m_timers.find(key); armed != m_timers.end())
            armed->second.cancel();
    }
    template<typename Value>
    static std::optional<Value> valueOf(const std::map<Key, Value>& values, Key key)
    {
        const auto found = values.find(key);
        return found == values.end() ? std::nullopt : std::optional<Value>(found->second);
    }

    MainExecutor* m_executor;
    Signal<>& m_scheduleAnnounced;
    std::map<Key, Snapshot> m_before;
    std::map<Key, MainExecutor::Scheduled> m_timers;
    std::map<Key, std::string> m_latestActionNames;
    std::map<Key, std::uint64_t> m_latestChangeNumbers;
    std::uint64_t m_scheduleCount = 0;
    bool m_isFlushing = false;
    bool m_isApplyingUndo = false;
};

}
