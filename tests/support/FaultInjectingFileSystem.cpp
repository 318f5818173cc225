#include "tests/support/FaultInjectingFileSystem.h"

namespace kestrovane::test {

void FaultInjectingFileSystem::fail(FileCall call, int errorNumber, int times, std::string nameContains)
{
    std::lock_guard lock(m_mutex);
    m_faults.push_back({ call, errorNumber, times, std::move(nameContains) });
}

void FaultInjectingFileSystem::addFlags(std::uint32_t flags)
{
    std::lock_guard lock(m_mutex);
    m_flags |= flags;
}

void FaultInjectingFileSystem::shiftClock(std::int64_t seconds)
{
    std::lock_guard lock(m_mutex);
    m_clockShift += seconds;
}

FileTime FaultInjectingFileSystem::coarseRealTime()
{
    auto now = FileSystem::coarseRealTime();
    std::lock_guard lock(m_mutex);
    now.seconds += m_clockShift;
    return now;
}

int FaultInjectingFileSystem::calls(FileCall call) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_calls.find(call);
    return found == m_calls.end() ? 0 : found->second;
}

int FaultInjectingFileSystem::injectedError(FileCall call, std::string_view name)
{
    std::lock_guard lock(m_mutex);
    ++m_calls[call];
    for (auto& fault : m_faults) {
        if (fault.call != call || fault.remaining == 0)
            continue;
        if (!fault.nameContains.empty() && name.find(fault.nameContains) == std::string_view::npos)
            continue;
        if (fault.remaining > 0)
            --fault.remaining;
        return fault.errorNumber;
    }
    return 0;
}

std::uint32_t FaultInjectingFileSystem::injectedFlags(const FileStatus&)
{
    std::lock_guard lock(m_mutex);
    return m_flags;
}

void FaultInjectingFileSystem::withholdBirthTimes()
{
    std::lock_guard lock(m_mutex);
    m_reportsBirthTimes = false;
}

bool FaultInjectingFileSystem::reportsBirthTimes()
{
    std::lock_guard lock(m_mutex);
    return m_reportsBirthTimes;
}

}
