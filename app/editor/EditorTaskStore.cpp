#include "app/editor/EditorTaskStore.h"

#include <utility>

namespace kestrovane {

EditorTaskStore::~EditorTaskStore()
{
    cancelAll();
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
    // Take the old task out before stopping it: a stop callback it registered may call back into the
    // store, and must find the slot already holding the new task.
    auto replaced = std::exchange(state.task, Held { token.generation, std::move(stopSource) });
    if (replaced)
        replaced->stopSource.request_stop();
}

EditorTaskStore::Started EditorTaskStore::start(Slot slot)
{
    const auto token = nextToken(slot);
    std::stop_source stopSource;
    auto stopToken = stopSource.get_token();
    hold(token, std::move(stopSource));
    return { token, std::move(stopToken) };
}

bool EditorTaskStore::holdsTask(Slot slot) const
{
    return stateOf(slot).task.has_value();
}

void EditorTaskStore::cancel(Slot slot)
{
    auto cancelled = std::exchange(stateOf(slot).task, std::nullopt);
    if (cancelled)
        cancelled->stopSource.request_stop();
}

void EditorTaskStore::cancelAll()
{
    for (std::size_t index = 0; index < slotCount; ++index)
        cancel(static_cast<Slot>(index));
}

void EditorTaskStore::finish(Token token)
{
    auto& state = stateOf(token.slot);
    if (state.task && state.task->generation == token.generation)
        state.task.reset();
}

}
