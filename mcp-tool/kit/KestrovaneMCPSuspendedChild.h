#pragma once

#include "platform/fs/FileDescriptor.h"

#include <cstdint>

namespace kestrovane::mcp {

// A created child that has not run a single instruction of its program yet: it waits for one byte on
// a pipe whose writing end this holds. Closing that end without the byte ends the child instead.
class KestrovaneMCPSuspendedChild {
public:
    KestrovaneMCPSuspendedChild(std::int32_t pid, FileDescriptor release)
        : m_pid(pid)
        , m_release(std::move(release))
    {
    }

    std::int32_t pid() const noexcept { return m_pid; }

    // Lets the child run its program; fails with resumeFailed carrying the write's error number.
    void resume();

private:
    std::int32_t m_pid;
    FileDescriptor m_release;
};

}
