#include "tests/support/SpawnedProgram.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/ExecArguments.h"

#include <csignal>
#include <spawn.h>

extern char** environ;

namespace kestrovane::test {

SpawnedProgram::SpawnedProgram(std::vector<std::string> arguments)
{
    const auto argv = execArguments(arguments);
    if (arguments.empty() || ::posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
}

void SpawnedProgram::end()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        waitForChild(m_pid);
        m_pid = -1;
    }
}

}
