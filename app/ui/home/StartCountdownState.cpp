#include "app/ui/home/StartCountdownState.h"

namespace kestrovane {

void StartCountdownState::setRemainingSeconds(long long seconds)
{
    m_remainingSeconds = seconds;
    m_changed.emit();
}

}
