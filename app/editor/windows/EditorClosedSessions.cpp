#include "app/editor/windows/EditorClosedSessions.h"

namespace kestrovane {

void EditorClosedSessions::insert(const Uuid& id)
{
    if (!members.insert(id).second)
        return;
    const bool wasFull = static_cast<std::int64_t>(order.size()) >= capacity;
    order.push_back(id);
    if (wasFull) {
        members.erase(order.front());
        order.pop_front();
    }
}

}
