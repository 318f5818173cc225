#pragma once

#include "platform/error/Error.h"

#include <string>

namespace kestrovane {

// Why sleep and wake cannot be observed: no system bus, or no login manager on it.
class SystemSleepObserverError : public Error {
public:
    explicit SystemSleepObserverError(std::string message);
};

}
