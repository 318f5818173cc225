#include "app/editor/core/EditorTaskStore.h"

#include <utility>

namespace kestrovane {

EditorTaskStore::Task::Task(std::stop_source stopSource)
    : m_handle(std::move(stopSource))
{
}

EditorTaskStore::Task::Task(Flag cancelledFlag)
    : m_handle(std::move(cancelledFlag))
{
}

EditorTaskStore::Task::Task(MainExecutor::Scheduled scheduled)
    : m_handle(std::move(scheduled))
{
}

void EditorTaskStore::Task::cancel() const
{
    if (const auto* stopSource = std::get_if<std::stop_source>(&m_handle))
        stopSource->request_stop();
    else if (const auto* flag = std::get_if<Flag>(&m_handle))
        (*flag)->store(true, std::memory_order_release);
    else
        std::get<MainExecutor::Scheduled>(m_handle).cancel();
}

void EditorTaskStore::start(Slot slot, const std::function<Task(Token)>& makeTask)
{
    cancel(slot);
    const auto token = nextToken(slot);
    auto task = makeTask(token);
    stateOf(slot).entry.emplace(Entry { token, std::move(task) });
}

EditorTaskStore::Started EditorTaskStore::start(Slot slot)
{
    Started started { { slot, 0 }, {} };
    start(slot, [&](Token token) {
        std::stop_source stopSource;
        started = { token, stopSource.get_token() };
        return Task(std::move(stopSource));
    });
    return started;
}

EditorTaskStore::Token EditorTaskStore::nextToken(Slot slot)
{
    auto& state = stateOf(slot);
    ++state.generation;
    return { slot, state.generation };
}

std::uint64_t EditorTaskStore::generation(Slot slot) const
{
    return stateOf(slot).generation;
}

void EditorTaskStore::hold(Token token, std::stop_source stopSource)
{
    auto& state = stateOf(token.slot);
    // Take the old task out before cancelling it: a stop callback it registered may call back into the
    // store, and must find the slot already holding the new task.
    auto replaced = std::exchange(state.entry, Entry { token, Task(std::move(stopSource)) });
    if (replaced)
        replaced->task.cancel();
}

bool EditorTaskStore::holdsTask(Slot slot) const
{
    return stateOf(slot).entry.has_value();
}

void EditorTaskStore::cancel(Slot slot)
{
    // Emptied first, for the same reason as in hold().
    auto cancelled = std::exchange(stateOf(slot).entry, std::nullopt);
    if (cancelled)
        cancelled->task.cancel();
}

void EditorTaskStore::cancelAll()
{
    for (std::size_t index = 0; index < slotCount; ++index)
        cancel(static_cast<Slot>(index));
}

void EditorTaskStore::finish(Token token)
{
    auto& state = stateOf(token.slot);
    if (state.entry && state.entry->token.generation == token.generation)
        state.entry.reset();
}

}
