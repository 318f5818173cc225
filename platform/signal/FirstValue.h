#pragma once

#include "platform/signal/Connection.h"
#include "platform/signal/PublishedProperty.h"

#include <functional>
#include <memory>
#include <utility>

namespace kestrovane {

// Calls the slot once, with the first value of the property that passes the test: at once when the
// current value passes, else on the first such assignment, after which the slot is disconnected. The
// answer owns the subscription while it waits: releasing it, or disconnecting it, drops the wait. A
// value arriving through changes() is not stored yet when the slot runs.
template<typename T>
std::shared_ptr<Connection> connectFirstValue(const PublishedProperty<T>& property, std::function<bool(const T&)> test,
    std::function<void(const T&)> slot)
{
    auto connection = std::make_shared<Connection>();
    if (test(property.get())) {
        slot(property.get());
        return connection;
    }
    *connection = property.changes().connect(
        [weakConnection = std::weak_ptr(connection), test = std::move(test), slot = std::move(slot)](const T& value) {
            if (!test(value))
                return;
            // Kept alive for the call: disconnecting releases this very closure.
            auto keptSlot = slot;
            if (const auto owned = weakConnection.lock())
                owned->disconnect();
            keptSlot(value);
        });
    return connection;
}

}
