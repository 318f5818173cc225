#include "platform/capture/X11ExtensionLock.h"

namespace kestrovane {

namespace {

// Guards state that is the client libraries' own and process-wide, so the lock is process-wide too.
std::recursive_mutex& extensionTables()
{
    static std::recursive_mutex lock;
    return lock;
}

}

X11ExtensionLock::X11ExtensionLock()
    : m_held(extensionTables())
{
}

X11ExtensionLock::~X11ExtensionLock() = default;

}
