#include "app/capture/session/RecordingSystemSleep.h"

#include "platform/power/SystemSleepObserver.h"

namespace kestrovane {

RecordingSystemSleep::RecordingSystemSleep() = default;
RecordingSystemSleep::~RecordingSystemSleep() = default;

void RecordingSystemSleep::observeWith(std::unique_ptr<SystemSleepObserver> observer)
{
    m_observer = std::move(observer);
}

void RecordingSystemSleep::releaseSleepDelay()
{
    if (m_observer)
        m_observer->releaseSleepDelay();
}

void RecordingSystemSleep::beginSleep()
{
    m_isSleeping = true;
    ++m_generation;
}

}
