#include "platform/hotkey/X11HotkeyGrabber.h"

#include "platform/capture/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <utility>
#include <vector>

namespace kestrovane {

namespace {

// Xlib's error handler belongs to the process: grabs swap it in one at a time.
std::mutex errorHandlerLock;
bool sawBadAccess = false;

int noteBadAccess(::Display*, XErrorEvent* error)
{
    if (error->error_code == BadAccess)
        sawBadAccess = true;
    return 0;
}

unsigned int numLockMask(::Display* display)
{
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned int mask = 0;
    for (int modifier = 0; map && numLock && modifier < 8; ++modifier) {
        for (int key = 0; key < map->max_keypermod; ++key) {
            if (map->modifiermap[modifier * map->max_keypermod + key] == numLock)
                mask = 1u << modifier;
        }
    }
    if (map)
        XFreeModifiermap(map);
    return mask;
}

}

struct X11HotkeyGrabber::Display {
    // A lost server ends the grabber's thread, not the process; nothing is sent on the connection after.
    X11Connection connection;
    ::Display* display = nullptr;
    unsigned int numLock = 0;

    std::array<unsigned int, 4> lockVariants() const { return { 0u, LockMask, numLock, numLock | LockMask }; }
};

X11HotkeyGrabber::X11HotkeyGrabber(PressHandler handler)
    : m_handler(std::move(handler))
    , m_display(std::make_unique<Display>())
{
    XInitThreads();
    m_display->connection = X11Connection::open();
    m_display->display = m_display->connection.display();
    if (!m_display->display)
        return;
    m_display->numLock = numLockMask(m_display->display);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_display->connection = {};
        m_display->display = nullptr;
        return;
    }
    m_wakeRead = pipe[0];
    m_wakeWrite = pipe[1];
    m_thread = std::thread([this] { run(); });
}

X11HotkeyGrabber::~X11HotkeyGrabber()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        [[maybe_unused]] auto written = ::write(m_wakeWrite, &stop, 1);
        m_thread.join();
    }
    if (isAvailable()) {
        std::lock_guard lock(m_lock);
        for (auto it = m_grabs.begin(); it != m_grabs.end();)
            ungrabLocked((it++)->first);
    }
    if (m_wakeRead >= 0)
        ::close(m_wakeRead);
    if (m_wakeWrite >= 0)
        ::close(m_wakeWrite);
}

bool X11HotkeyGrabber::isAvailable() const
{
    return m_display->display && !m_display->connection.isLost();
}

X11HotkeyGrabber::GrabResult X11HotkeyGrabber::grab(std::uint32_t id, unsigned long keysym, unsigned int modifiers)
{
    if (!isAvailable())
        return GrabResult::unavailable;
    std::lock_guard lock(m_lock);
    ungrabLocked(id);
    ::Display* display = m_display->display;
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (!keycode)
        return GrabResult::unavailable;
    const Window root = DefaultRootWindow(display);
    bool refused = false;
    {
        std::lock_guard errors(errorHandlerLock);
        XSync(display, False);
        sawBadAccess = false;
        auto previous = XSetErrorHandler(noteBadAccess);
        for (unsigned int variant : m_display->lockVariants())
            XGrabKey(display, keycode, modifiers | variant, root, False, GrabModeAsync, GrabModeAsync);
        XSync(display, False);
        refused = sawBadAccess;
        XSetErrorHandler(previous);
    }
    if (m_display->connection.isLost())
        return GrabResult::unavailable;
    m_grabs[id] = { keycode, modifiers };
    if (refused) {
        // Some variants may have been taken before the refusal: let all of them go.
        ungrabLocked(id);
        return GrabResult::heldByAnotherClient;
    }
    return GrabResult::grabbed;
}

void X11HotkeyGrabber::ungrab(std::uint32_t id)
{
    if (!isAvailable())
        return;
    std::lock_guard lock(m_lock);
    ungrabLocked(id);
}

void X11HotkeyGrabber::ungrabLocked(std::uint32_t id)
{
    auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    if (m_display->connection.isLost()) {
        m_grabs.erase(found);
        return;
    }
    ::Display* display = m_display->display;
    for (unsigned int variant : m_display->lockVariants())
        XUngrabKey(display, found->second.keycode, found->second.modifiers | variant, DefaultRootWindow(display));
    XFlush(display);
    m_grabs.erase(found);
}

bool X11HotkeyGrabber::isKeyDown(std::uint32_t id) const
{
    if (!isAvailable())
        return false;
    std::lock_guard lock(m_lock);
    auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return false;
    char keys[32] {};
    if (!XQueryKeymap(m_display->display, keys) || m_display->connection.isLost())
        return false;
    const unsigned int keycode = found->second.keycode;
    return keys[keycode / 8] & (1 << (keycode % 8));
}

void X11HotkeyGrabber::run()
{
    ::Display* display = m_display->display;
    const unsigned int ignored = LockMask | m_display->numLock;
    pollfd watched[2] = { { ConnectionNumber(display), POLLIN, 0 }, { m_wakeRead, POLLIN, 0 } };
    for (;;) {
        std::vector<std::uint32_t> pressed;
        {
            std::lock_guard lock(m_lock);
            while (!m_display->connection.isLost() && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != KeyPress)
                    continue;
                const unsigned int state = event.xkey.state & ~ignored & 0xff;
                for (const auto& [id, grab] : m_grabs) {
                    if (grab.keycode == event.xkey.keycode && grab.modifiers == state)
                        pressed.push_back(id);
                }
            }
        }
        for (std::uint32_t id : pressed)
            m_handler(id);
        if (m_display->connection.isLost())
            return;
        if (::poll(watched, 2, -1) < 0)
            continue;
        if (watched[1].revents)
            return;
    }
}

}
