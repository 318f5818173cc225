#pragma once

#include "platform/fs/FileDescriptor.h"

namespace kestrovane {

class MainExecutor;

// What an event loop watches to drive a MainExecutor on the system clock: a descriptor that becomes
// readable when a task is posted, and a timer descriptor on CLOCK_BOOTTIME that becomes readable at
// the earliest deadline. Because the timer counts on the boot clock, a deadline that passed during a
// suspend fires on wake. The loop calls service() whenever either descriptor is readable, on the
// executor's thread.
class MainExecutorDescriptors {
public:
    // Installs itself as the executor's wake handler; the executor must outlive it and use the
    // system clock.
    explicit MainExecutorDescriptors(MainExecutor&);
    ~MainExecutorDescriptors();
    MainExecutorDescriptors(const MainExecutorDescriptors&) = delete;
    MainExecutorDescriptors& operator=(const MainExecutorDescriptors&) = delete;

    int wakeDescriptor() const { return m_wake.get(); }
    int timerDescriptor() const { return m_timer.get(); }

    // Clears both descriptors, runs the ready tasks and sets the timer to the next deadline.
    void service();

private:
    void armTimer();

    MainExecutor& m_executor;
    FileDescriptor m_wake;
    FileDescriptor m_timer;
};

}
