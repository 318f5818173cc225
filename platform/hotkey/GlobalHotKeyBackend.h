#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace kestrovane {

// The desktop's system-wide keyboard shortcuts, named as our files store them: a macOS virtual key code
// and Carbon modifier bits. Used from one thread, the one that dispatches its events.
class GlobalHotKeyBackend {
public:
    // The identifier of the shortcut pressed; called once per physical press, from dispatchPendingEvents.
    using PressHandler = std::function<void(std::uint32_t id)>;

    virtual ~GlobalHotKeyBackend() = default;

    virtual void setPressHandler(PressHandler) = 0;
    // Takes the shortcut under the identifier: 0, or the status of the refusal. The identifier must not
    // be registered already. `exclusive` asks that no other client may hold the same shortcut.
    virtual int registerHotKey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t modifiers, bool exclusive) = 0;
    // Lets the identifier's shortcut go; nothing when it holds none.
    virtual void unregisterHotKey(std::uint32_t id) = 0;
    // Whether the key is held down now; false for a key that cannot be read.
    virtual bool isKeyDown(std::uint32_t keyCode) = 0;

    // The descriptor that turns readable when events wait; none when no event will ever come.
    virtual std::optional<int> eventDescriptor() const = 0;
    // Handles every event that waits, read or already queued, without blocking.
    virtual void dispatchPendingEvents() = 0;
    // Where the desktop binds the shortcuts itself and tells what it bound (the portal), the trigger of
    // the identifier in its words; none where it bound none, or does not tell.
    virtual std::optional<std::string> boundTrigger(std::uint32_t) const { return std::nullopt; }
};

}
