#include "tests/support/SleepingChild.h"

#include "tests/support/ChildProcess.h"

#include <signal.h>
#include <spawn.h>

#include <stdexcept>

extern char** environ;

namespace kestrovane::test {

SleepingChild::SleepingChild()
{
    char program[] = "/bin/sleep";
    char duration[] = "600";
    char* argv[] = { program, duration, nullptr };
    if (::posix_spawn(&m_pid, program, nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start a sleeping child");
}

SleepingChild::~SleepingChild()
{
    end();
}

void SleepingChild::end()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    waitForChild(m_pid);
    m_pid = -1;
}

}
