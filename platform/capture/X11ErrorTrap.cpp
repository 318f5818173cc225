#include "platform/capture/X11ErrorTrap.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace kestrovane {

namespace {

struct ConnectionState {
    int lastError = 0;
    std::atomic<bool> lost = false;
};

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::unordered_map<Display*, ConnectionState>& registry()
{
    static std::unordered_map<Display*, ConnectionState> connections;
    return connections;
}

XErrorHandler previousHandler = nullptr;
XIOErrorHandler previousIOHandler = nullptr;

int noteError(Display* display, XErrorEvent* event)
{
    {
        std::lock_guard lock(registryLock());
        auto found = registry().find(display);
        if (found != registry().end()) {
            found->second.lastError = event->error_code;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

// Xlib's own handler for a broken connection prints and exits; for ours it only marks the loss, and
// Xlib goes on to the connection's exit handler below, which returns too.
int noteIOError(Display* display)
{
    {
        std::lock_guard lock(registryLock());
        auto found = registry().find(display);
        if (found != registry().end()) {
            found->second.lost = true;
            return 0;
        }
    }
    return previousIOHandler ? previousIOHandler(display) : 0;
}

void markLost(Display* display, void*)
{
    std::lock_guard lock(registryLock());
    auto found = registry().find(display);
    if (found != registry().end())
        found->second.lost = true;
}

}

X11ErrorTrap::X11ErrorTrap(Display* display)
    : m_display(display)
{
    {
        std::lock_guard lock(registryLock());
        // Installed again for every connection: a caller that swapped the handler for a while may
        // have put back the one from before ours.
        XErrorHandler previous = XSetErrorHandler(&noteError);
        if (previous != &noteError)
            previousHandler = previous;
        XIOErrorHandler previousIO = XSetIOErrorHandler(&noteIOError);
        if (previousIO != &noteIOError)
            previousIOHandler = previousIO;
        registry().try_emplace(display);
    }
    // Xlib then marks the connection dead and returns from every later call instead of exiting.
    XSetIOErrorExitHandler(display, &markLost, nullptr);
}

X11ErrorTrap::~X11ErrorTrap()
{
    std::lock_guard lock(registryLock());
    registry().erase(m_display);
}

int X11ErrorTrap::takeError()
{
    if (!connectionLost())
        XSync(m_display, False);
    std::lock_guard lock(registryLock());
    auto& state = registry()[m_display];
    const int error = state.lastError;
    state.lastError = 0;
    return error;
}

bool X11ErrorTrap::connectionLost() const
{
    std::lock_guard lock(registryLock());
    auto found = registry().find(m_display);
    return found != registry().end() && found->second.lost;
}

}
