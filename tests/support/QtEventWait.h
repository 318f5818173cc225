#pragma once

#include "tests/support/Patience.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <functional>

namespace kestrovane::test {

// Handles the Qt events of this thread until the condition holds; false when it does not within the
// limit. For answers from another process (an X server, a message bus), never for timers.
inline bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = patience)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}
