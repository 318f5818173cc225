#include "tests/support/CrashingFileSystem.h"

#include <csignal>
#include <unistd.h>

namespace kestrovane::test {

CrashingFileSystem::CrashingFileSystem(int crashBeforeCall)
    : m_crashBeforeCall(crashBeforeCall)
{
}

CrashingFileSystem::CrashingFileSystem(FileCall call, std::string nameContains)
    : m_crashCall(call)
    , m_nameContains(std::move(nameContains))
{
}

int CrashingFileSystem::injectedError(FileCall call, std::string_view name)
{
    int number = ++m_calls;
    bool chosenCall = m_crashCall == call && name.find(m_nameContains) != std::string_view::npos;
    if (number == m_crashBeforeCall || chosenCall)
        ::kill(::getpid(), SIGKILL);
    return 0;
}

}
