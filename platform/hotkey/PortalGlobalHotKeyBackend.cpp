#include "platform/hotkey/PortalGlobalHotKeyBackend.h"

#include "platform/hotkey/X11GlobalHotKeyBackend.h"
#include "platform/input/KeyCodeMap.h"
#include "platform/log/Log.h"

#include <systemd/sd-bus.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace kestrovane {

namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr std::uint64_t callMicroseconds = 25'000'000;

constexpr std::array modifierNames { std::pair { 0x1000u, "CTRL" }, std::pair { 0x800u, "ALT" }, std::pair { 0x200u, "SHIFT" },
    std::pair { 0x100u, "LOGO" } };

const Log& portalLog()
{
    static const Log instance("Hotkey");
    return instance;
}

constexpr std::uint64_t portalCallTimeoutMicroseconds = 3'000'000;

sd_bus* openBus(const std::optional<std::string>& address)
{
    sd_bus* bus = nullptr;
    int result = 0;
    if (!address) {
        result = sd_bus_open_user(&bus);
    } else if ((result = sd_bus_new(&bus)) >= 0) {
        if ((result = sd_bus_set_address(bus, address->c_str())) >= 0 && (result = sd_bus_set_bus_client(bus, 1)) >= 0)
            result = sd_bus_start(bus);
    }
    if (result < 0)
        return sd_bus_flush_close_unref(bus);
    // Asked while the application starts: a portal that is slow to start, or hangs, must not hold the
    // launch for the bus's own 25 seconds.
    sd_bus_set_method_call_timeout(bus, portalCallTimeoutMicroseconds);
    return bus;
}

bool offersShortcuts(sd_bus* bus)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    std::uint32_t version = 0;
    const int result = sd_bus_get_property_trivial(bus, portalName, portalPath, PortalGlobalHotKeyBackend::interfaceName, "version", &error, 'u', &version);
    sd_bus_error_free(&error);
    return result >= 0;
}

// The keysym name a US layout gives the key without modifiers: "4", "a", "F5", "space".
std::optional<std::string> keyName(std::uint32_t keyCode)
{
    static std::once_flag made;
    static xkb_keymap* keymap = nullptr;
    std::call_once(made, [] {
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (!context)
            return;
        const xkb_rule_names names { "evdev", "pc105", "us", "", "" };
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        xkb_context_unref(context);
    });
    const auto evdev = KeyCodeMap::evdevCode(keyCode);
    if (!keymap || !evdev)
        return std::nullopt;
    const xkb_keysym_t* symbols = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, *evdev + KeyCodeMap::xKeycodeOffset, 0, 0, &symbols) < 1)
        return std::nullopt;
    std::array<char, 64> name {};
    if (xkb_keysym_get_name(symbols[0], name.data(), name.size()) <= 0)
        return std::nullopt;
    return std::string(name.data());
}

void appendOptions(sd_bus_message* message, const std::vector<std::pair<std::string, std::string>>& options)
{
    sd_bus_message_open_container(message, 'a', "{sv}");
    for (const auto& [key, value] : options) {
        sd_bus_message_open_container(message, 'e', "sv");
        sd_bus_message_append(message, "s", key.c_str());
        sd_bus_message_append(message, "v", "s", value.c_str());
        sd_bus_message_close_container(message);
    }
    sd_bus_message_close_container(message);
}

// The string or object path under `key` in the a{sv} the message is at; the dictionary is read past.
std::optional<std::string> dictionaryText(sd_bus_message* message, const char* key)
{
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
        return std::nullopt;
    std::optional<std::string> found;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* name = nullptr;
        sd_bus_message_read(message, "s", &name);
        const char* contents = nullptr;
        sd_bus_message_peek_type(message, nullptr, &contents);
        const std::string type = contents ? contents : "";
        if (name && std::string(name) == key && (type == "s" || type == "o")) {
            const char* value = nullptr;
            sd_bus_message_read(message, "v", type.c_str(), &value);
            if (value)
                found = value;
        } else {
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return found;
}

// Our identifier in a portal's shortcut identifier; none for another's.
std::optional<std::uint32_t> ourID(const char* shortcutID)
{
    const std::string prefix = PortalGlobalHotKeyBackend::shortcutIDPrefix;
    const std::string shortcut = shortcutID ? shortcutID : "";
    if (!shortcut.starts_with(prefix) || shortcut.size() == prefix.size() || shortcut.size() > prefix.size() + 9)
        return std::nullopt;
    std::uint32_t id = 0;
    for (const char digit : shortcut.substr(prefix.size())) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        id = id * 10 + static_cast<std::uint32_t>(digit - '0');
    }
    return id;
}

}

bool PortalGlobalHotKeyBackend::isOffered(const std::optional<std::string>& busAddress)
{
    sd_bus* bus = openBus(busAddress);
    if (!bus)
        return false;
    const bool offered = offersShortcuts(bus);
    sd_bus_flush_close_unref(bus);
    return offered;
}

std::optional<std::string> PortalGlobalHotKeyBackend::preferredTrigger(std::uint32_t keyCode, std::uint32_t carbonModifiers)
{
    auto name = keyName(keyCode);
    if (!name)
        return std::nullopt;
    std::string trigger;
    for (const auto& [mask, modifier] : modifierNames) {
        if (carbonModifiers & mask)
            trigger += std::string(modifier) + "+";
    }
    return trigger + *name;
}

PortalGlobalHotKeyBackend::PortalGlobalHotKeyBackend(std::optional<std::string> busAddress, Describe describe)
    : m_describe(std::move(describe))
{
    sd_bus* bus = openBus(busAddress);
    const char* unique = nullptr;
    if (!bus || !offersShortcuts(bus) || sd_bus_get_unique_name(bus, &unique) < 0) {
        sd_bus_flush_close_unref(bus);
        portalLog().error("No desktop portal offers global shortcuts: every registration fails");
        return;
    }
    m_bus = bus;
    for (const char* character = unique + (unique[0] == ':' ? 1 : 0); *character; ++character)
        m_senderPart.push_back(*character == '.' ? '_' : *character);
    sd_bus_match_signal(m_bus, &m_activatedSlot, nullptr, portalPath, interfaceName, "Activated",
        [](sd_bus_message* message, void* userdata, sd_bus_error*) {
            static_cast<PortalGlobalHotKeyBackend*>(userdata)->activated(message);
            return 0;
        },
        this);
}

PortalGlobalHotKeyBackend::~PortalGlobalHotKeyBackend()
{
    if (!m_bus)
        return;
    closeSession();
    sd_bus_slot_unref(m_responseSlot);
    sd_bus_slot_unref(m_activatedSlot);
    sd_bus_flush_close_unref(m_bus);
}

void PortalGlobalHotKeyBackend::setPressHandler(PressHandler handler)
{
    m_pressHandler = std::move(handler);
}

int PortalGlobalHotKeyBackend::registerHotKey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t modifiers, bool)
{
    if (!m_bus)
        return portalUnavailableStatus;
    if (const auto refused = X11GlobalHotKeyBackend::refusal(keyCode, modifiers))
        return *refused;
    const auto trigger = preferredTrigger(keyCode, modifiers);
    if (!trigger)
        return X11GlobalHotKeyBackend::unmappableKeyStatus;
    m_shortcuts[id] = { m_describe ? m_describe(id) : std::to_string(id), *trigger };
    m_changed = true;
    return 0;
}

void PortalGlobalHotKeyBackend::unregisterHotKey(std::uint32_t id)
{
    if (m_shortcuts.erase(id) > 0)
        m_changed = true;
}

std::optional<int> PortalGlobalHotKeyBackend::eventDescriptor() const
{
    if (!m_bus)
        return std::nullopt;
    const int descriptor = sd_bus_get_fd(m_bus);
    return descriptor >= 0 ? std::optional(descriptor) : std::nullopt;
}

void PortalGlobalHotKeyBackend::dispatchPendingEvents()
{
    if (!m_bus)
        return;
    if (std::exchange(m_changed, false) && m_shortcuts != m_sentShortcuts) {
        // A session binds once: a changed set is a session of its own.
        closeSession();
        m_boundTriggers.clear();
        m_sentShortcuts = m_shortcuts;
        if (!m_shortcuts.empty())
            startSession();
    }
    while (sd_bus_process(m_bus, nullptr) > 0) {
    }
    sd_bus_flush(m_bus);
}

bool PortalGlobalHotKeyBackend::request(const char* method, const std::function<void(sd_bus_message*)>& leading, const std::string& extraOptionKey,
    const std::string& extraOption, Awaited awaited)
{
    const sd_bus_message_handler_t onResponse = awaited == Awaited::session ? sd_bus_message_handler_t([](sd_bus_message* message, void* userdata, sd_bus_error*) {
        static_cast<PortalGlobalHotKeyBackend*>(userdata)->sessionCreated(message);
        return 0;
    })
                                                                            : sd_bus_message_handler_t([](sd_bus_message* message, void* userdata, sd_bus_error*) {
                                                                                  static_cast<PortalGlobalHotKeyBackend*>(userdata)->shortcutsBound(message);
                                                                                  return 0;
                                                                              });
    const std::string token = "kestrovane_" + std::to_string(::getpid()) + "_" + std::to_string(++m_tokenCount);
    const std::string requestPath = std::string(portalPath) + "/request/" + m_senderPart + "/" + token;
    // The answer is listened for before the call, so that it cannot come first.
    m_responseSlot = sd_bus_slot_unref(m_responseSlot);
    if (sd_bus_match_signal(m_bus, &m_responseSlot, nullptr, requestPath.c_str(), "org.freedesktop.portal.Request", "Response", onResponse, this) < 0)
        return false;
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(m_bus, &call, portalName, portalPath, interfaceName, method) < 0)
        return false;
    if (leading)
        leading(call);
    std::vector<std::pair<std::string, std::string>> options { { "handle_token", token } };
    if (!extraOptionKey.empty())
        options.emplace_back(extraOptionKey, extraOption);
    appendOptions(call, options);
    const int sent = sd_bus_call_async(m_bus, nullptr, call, nullptr, nullptr, callMicroseconds);
    sd_bus_message_unref(call);
    return sent >= 0;
}

void PortalGlobalHotKeyBackend::startSession()
{
    const std::string sessionToken = "kestrovane_shortcuts_" + std::to_string(++m_tokenCount);
    if (!request("CreateSession", {}, "session_handle_token", sessionToken, Awaited::session))
        portalLog().error("The desktop portal could not be asked for a global shortcuts session");
}

void PortalGlobalHotKeyBackend::closeSession()
{
    if (m_sessionPath.empty())
        return;
    sd_bus_message* call = nullptr;
    if (sd_bus_message_new_method_call(m_bus, &call, portalName, m_sessionPath.c_str(), "org.freedesktop.portal.Session", "Close") >= 0)
        sd_bus_send(m_bus, call, nullptr);
    sd_bus_message_unref(call);
    m_sessionPath.clear();
}

void PortalGlobalHotKeyBackend::bindShortcuts()
{
    const bool sent = request("BindShortcuts",
        [this](sd_bus_message* call) {
            sd_bus_message_append(call, "o", m_sessionPath.c_str());
            sd_bus_message_open_container(call, 'a', "(sa{sv})");
            for (const auto& [id, shortcut] : m_shortcuts) {
                sd_bus_message_open_container(call, 'r', "sa{sv}");
                sd_bus_message_append(call, "s", (shortcutIDPrefix + std::to_string(id)).c_str());
                appendOptions(call, { { "description", shortcut.description }, { "preferred_trigger", shortcut.trigger } });
                sd_bus_message_close_container(call);
            }
            sd_bus_message_close_container(call);
            sd_bus_message_append(call, "s", "");
        },
        {}, {}, Awaited::binding);
    if (!sent)
        portalLog().error("The desktop portal could not be asked to bind the global shortcuts");
}

void PortalGlobalHotKeyBackend::sessionCreated(sd_bus_message* message)
{
    std::uint32_t code = 2;
    const auto session = sd_bus_message_read(message, "u", &code) < 0 ? std::nullopt : dictionaryText(message, "session_handle");
    if (code != 0 || !session) {
        portalLog().error("The desktop portal refused a global shortcuts session", { publicField("code", static_cast<std::int64_t>(code)) });
        return;
    }
    m_sessionPath = *session;
    bindShortcuts();
}

void PortalGlobalHotKeyBackend::shortcutsBound(sd_bus_message* message)
{
    std::uint32_t code = 2;
    if (sd_bus_message_read(message, "u", &code) < 0 || code != 0) {
        portalLog().error("The desktop did not bind the global shortcuts", { publicField("code", static_cast<std::int64_t>(code)) });
        return;
    }
    // results: {"shortcuts": a(sa{sv})}, each with the trigger the desktop chose, as it describes it.
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
        return;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(message, "s", &key);
        if (!key || std::string(key) != "shortcuts" || sd_bus_message_enter_container(message, 'v', "a(sa{sv})") < 0) {
            sd_bus_message_skip(message, "v");
            sd_bus_message_exit_container(message);
            continue;
        }
        sd_bus_message_enter_container(message, 'a', "(sa{sv})");
        while (sd_bus_message_enter_container(message, 'r', "sa{sv}") > 0) {
            const char* shortcutID = nullptr;
            sd_bus_message_read(message, "s", &shortcutID);
            const auto id = ourID(shortcutID);
            const auto description = dictionaryText(message, "trigger_description");
            if (id && description)
                m_boundTriggers[*id] = *description;
            sd_bus_message_exit_container(message);
        }
        sd_bus_message_exit_container(message);
        sd_bus_message_exit_container(message);
        sd_bus_message_exit_container(message);
    }
    portalLog().info("The desktop bound the global shortcuts", { publicField("count", static_cast<std::int64_t>(m_boundTriggers.size())) });
}

void PortalGlobalHotKeyBackend::activated(sd_bus_message* message)
{
    const char* session = nullptr;
    const char* shortcutID = nullptr;
    if (sd_bus_message_read(message, "os", &session, &shortcutID) < 0 || !session || !shortcutID)
        return;
    const auto id = ourID(shortcutID);
    // Another session's shortcut, or one of an older binding, is no press of ours.
    if (m_sessionPath != session || !id)
        return;
    if (m_shortcuts.contains(*id) && m_pressHandler)
        m_pressHandler(*id);
}

}
