#pragma once

#include "platform/fs/FileDescriptor.h"

#include <stop_token>
#include <thread>

namespace kestrovane::mcpserver::cmd {

// SIGINT and SIGTERM as a stop token. They are blocked for the whole process and read from a signalfd by
// one thread, so no handler runs in the middle of another thread's work. Must be made before any other
// thread exists: threads inherit the mask of their creator.
class TerminationSignals {
public:
    // Throws common::ServerError.
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Stops when the first of the signals arrives.
    std::stop_token token() const { return m_source.get_token(); }
    // Stops listening; the signals stay blocked, so a later one changes nothing. Idempotent.
    void stop();

private:
    void listen();

    std::stop_source m_source;
    FileDescriptor m_signals;
    FileDescriptor m_wakeUp;
    std::thread m_listener;
};

}
