#pragma once

#include <sys/types.h>

namespace kestrovane::test {

// A child process that sleeps until it is ended: the stand-in for an application that is about to quit.
class SleepingChild {
public:
    SleepingChild();
    // Ends it when still running.
    ~SleepingChild();
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    pid_t pid() const { return m_pid; }
    // Ends it and reaps it.
    void end();

private:
    pid_t m_pid = -1;
};

}
