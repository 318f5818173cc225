#pragma once

#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <deque>
#include <unordered_set>

namespace kestrovane {

// The sessions of editor windows closed in this run, oldest dropped first once there are more than
// the capacity. A new window never takes a session kept here.
struct EditorClosedSessions {
    std::int64_t capacity = 1024;
    // Oldest first.
    std::deque<Uuid> order;
    std::unordered_set<Uuid> members;

    // Keeps the session; one already kept keeps its place. Drops the oldest when the set was full.
    void insert(const Uuid&);
    bool contains(const Uuid& id) const { return members.contains(id); }

    bool operator==(const EditorClosedSessions&) const = default;
};

}
