#pragma once

#include "platform/fs/FileDescriptor.h"

#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

// Keeps the computer from idle sleep and suspend while it is held: a "block" inhibitor of the login
// manager for "idle:sleep", given back when the object goes away. Where there is no system bus or no
// login manager (a container, a build machine), nothing is held: that is said once at debug level and
// the work goes on all the same.
class SleepInhibitor {
public:
    // Asks the login manager on the system bus, or on the bus at `address` when one is given (a D-Bus
    // address such as "unix:path=/run/bus").
    static std::unique_ptr<SleepInhibitor> take(const std::string& who, const std::string& why, const std::optional<std::string>& address = {});

    bool isHeld() const { return m_descriptor.isOpen(); }

private:
    explicit SleepInhibitor(FileDescriptor descriptor)
        : m_descriptor(std::move(descriptor))
    {
    }

    FileDescriptor m_descriptor;
};

}
