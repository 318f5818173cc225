#pragma once

#include "platform/hotkey/GlobalHotKeyBackend.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace kestrovane {

// Global shortcuts through the desktop portal's GlobalShortcuts interface, for a Wayland desktop, where
// X key grabs on XWayland fire only while one of its windows has the focus. The shortcuts held are bound
// together in a session of their own: after each change of the set (once the caller dispatches; the same
// set registered again is no change, as a desktop may ask the user at each binding), the session is made anew and BindShortcuts given every shortcut with its description and its preferred
// trigger in the portal's words ("CTRL+SHIFT+4"). The desktop may ask the user and bind another trigger;
// its Activated signal is a press. Nothing here waits for the desktop: its answers arrive on the bus
// connection and are read by dispatchPendingEvents.
class PortalGlobalHotKeyBackend final : public GlobalHotKeyBackend {
public:
    static constexpr const char* interfaceName = "org.freedesktop.portal.GlobalShortcuts";
    // The status of every registration where no portal offers global shortcuts.
    static constexpr int portalUnavailableStatus = -9883;
    // The portal's identifier of a shortcut: "kestrovane-" and ours.
    static constexpr const char* shortcutIDPrefix = "kestrovane-";

    // What a shortcut does, in the user's language, as the desktop lists it.
    using Describe = std::function<std::string(std::uint32_t id)>;

    // Whether the portal on the session bus at `busAddress` (the user's when none) offers global shortcuts.
    static bool isOffered(const std::optional<std::string>& busAddress);
    // The portal's trigger for a shortcut: its modifiers and its key's name on a US layout, "+" between
    // ("CTRL+SHIFT+4", "LOGO+ALT+space"); none for a key without a name.
    static std::optional<std::string> preferredTrigger(std::uint32_t keyCode, std::uint32_t carbonModifiers);

    PortalGlobalHotKeyBackend(std::optional<std::string> busAddress, Describe);
    ~PortalGlobalHotKeyBackend() override;
    PortalGlobalHotKeyBackend(const PortalGlobalHotKeyBackend&) = delete;
    PortalGlobalHotKeyBackend& operator=(const PortalGlobalHotKeyBackend&) = delete;

    bool isAvailable() const { return m_bus != nullptr; }

    void setPressHandler(PressHandler) override;
    // 0 once kept for the next binding, which the desktop answers later; portalUnavailableStatus without a
    // portal, and X11's unmappable status for a key without a name.
    int registerHotKey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t modifiers, bool exclusive) override;
    void unregisterHotKey(std::uint32_t id) override;
    // The portal tells presses, never the keys' states.
    bool isKeyDown(std::uint32_t) override { return false; }
    std::optional<int> eventDescriptor() const override;
    // Binds a changed set anew, then handles what the bus has waiting.
    void dispatchPendingEvents() override;

    // The triggers the desktop last said it bound, by our identifier, as it describes them.
    const std::map<std::uint32_t, std::string>& boundTriggers() const { return m_boundTriggers; }
    std::optional<std::string> boundTrigger(std::uint32_t id) const override
    {
        const auto found = m_boundTriggers.find(id);
        return found == m_boundTriggers.end() ? std::nullopt : std::optional(found->second);
    }

private:
    struct Shortcut {
        std::string description;
        std::string trigger;
        bool operator==(const Shortcut&) const = default;
    };

    void startSession();
    void closeSession();
    void bindShortcuts();
    // What a Response answers.
    enum class Awaited { session, binding };
    // A call of the interface whose Response is awaited; false when it could not be sent.
    bool request(const char* method, const std::function<void(sd_bus_message*)>& leading, const std::string& extraOptionKey,
        const std::string& extraOption, Awaited);
    void sessionCreated(sd_bus_message*);
    void shortcutsBound(sd_bus_message*);
    void activated(sd_bus_message*);

    sd_bus* m_bus = nullptr;
    std::string m_senderPart;
    Describe m_describe;
    PressHandler m_pressHandler;
    std::map<std::uint32_t, Shortcut> m_shortcuts;
    // What the current session was asked to bind.
    std::map<std::uint32_t, Shortcut> m_sentShortcuts;
    std::map<std::uint32_t, std::string> m_boundTriggers;
    bool m_changed = false;
    std::string m_sessionPath;
    sd_bus_slot* m_activatedSlot = nullptr;
    // The Response awaited now; a newer request drops the older one's.
    sd_bus_slot* m_responseSlot = nullptr;
    std::uint64_t m_tokenCount = 0;
};

}
