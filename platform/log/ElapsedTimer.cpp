#include "platform/log/ElapsedTimer.h"

namespace kestrovane {

ElapsedTimer::ElapsedTimer()
    : m_start(std::chrono::steady_clock::now())
{
}

std::int64_t ElapsedTimer::elapsedMilliseconds() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start).count();
}

void ElapsedTimer::restart()
{
    m_start = std::chrono::steady_clock::now();
}

}
