#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrovane {

// Global shortcuts on the X display of DISPLAY: each is a key grab on the root window for every
// NumLock and CapsLock state, and its presses are reported from a thread of the grabber's own.
class X11HotkeyGrabber {
public:
    enum class GrabResult {
        grabbed,
        // Another client holds the key with these modifiers.
        heldByAnotherClient,
        // No display, or no key of the display produces the symbol.
        unavailable,
    };

    // Called on the grabber's thread with the identifier of the shortcut pressed.
    using PressHandler = std::function<void(std::uint32_t id)>;

    explicit X11HotkeyGrabber(PressHandler);
    ~X11HotkeyGrabber();
    X11HotkeyGrabber(const X11HotkeyGrabber&) = delete;
    X11HotkeyGrabber& operator=(const X11HotkeyGrabber&) = delete;

    // False without a display, and once its server went away: the grabber then grabs nothing and
    // reports no presses, and the process goes on.
    bool isAvailable() const;
    // (Re)grabs the key of the X key symbol with the X modifier mask under the identifier; an earlier
    // grab of the identifier is released first.
    GrabResult grab(std::uint32_t id, unsigned long keysym, unsigned int modifiers);
    void ungrab(std::uint32_t id);
    // Whether the key of the identifier's grab is held down now; false without one.
    bool isKeyDown(std::uint32_t id) const;

private:
    struct Display;
    struct Grab {
        unsigned int keycode;
        unsigned int modifiers;
    };

    void run();
    void ungrabLocked(std::uint32_t id);

    PressHandler m_handler;
    std::unique_ptr<Display> m_display;
    mutable std::mutex m_lock;
    std::map<std::uint32_t, Grab> m_grabs;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::thread m_thread;
};

}
