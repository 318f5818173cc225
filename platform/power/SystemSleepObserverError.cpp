#include "platform/power/SystemSleepObserverError.h"

namespace kestrovane {

SystemSleepObserverError::SystemSleepObserverError(std::string message)
    : Error("SystemSleepObserverError.unavailable", std::move(message))
{
}

}
