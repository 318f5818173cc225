#include "platform/hotkey/X11GlobalHotKeyBackend.h"

#include "platform/input/KeyCodeMap.h"
#include "platform/log/Log.h"

#include <xcb/xcb.h>
// The XKB header names a member `explicit`, which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace kestrovane {

namespace {

const Log& log()
{
    static const Log instance("Hotkey");
    return instance;
}

constexpr std::uint32_t carbonCommand = 0x100;
constexpr std::uint32_t carbonShift = 0x200;
constexpr std::uint32_t carbonOption = 0x800;
constexpr std::uint32_t carbonControl = 0x1000;
constexpr std::uint32_t carbonFunction = 0x20000;
constexpr std::uint32_t numLockKeysym = 0xff7f;
constexpr std::uint8_t badAccess = 10;

template<typename Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply<Reply>>;

std::optional<std::uint8_t> xKeycode(std::uint32_t keyCode)
{
    const auto evdev = KeyCodeMap::evdevCode(keyCode);
    if (!evdev || *evdev + KeyCodeMap::xKeycodeOffset > 255)
        return std::nullopt;
    return static_cast<std::uint8_t>(*evdev + KeyCodeMap::xKeycodeOffset);
}

}

struct X11GlobalHotKeyBackend::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;

    ~Connection()
    {
        if (connection)
            xcb_disconnect(connection);
    }
    bool broken() const { return !connection || xcb_connection_has_error(connection); }
};

X11GlobalHotKeyBackend::X11GlobalHotKeyBackend(const std::string& displayName)
    : m_connection(std::make_unique<Connection>())
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        log().error("No X display for global shortcuts: every registration fails");
        m_lossLogged = true;
        return;
    }
    m_connection->connection = connection;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; index < screenNumber && screens.rem; ++index)
        xcb_screen_next(&screens);
    m_connection->root = screens.data->root;

    // With detectable auto-repeat a held key sends presses only, so a press of a held key is a repeat.
    ReplyPointer<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
    if (xkb && xkb->supported) {
        constexpr std::uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        ReplyPointer<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(connection,
            xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), nullptr));
        m_detectableAutoRepeat = flags && (flags->value & flag);
        // An XKB client hears of keyboard mapping changes through XKB's own events, not MappingNotify.
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        constexpr std::uint16_t parts = XCB_XKB_MAP_PART_KEY_SYMS | XCB_XKB_MAP_PART_MODIFIER_MAP;
        xcb_xkb_select_events(connection, XCB_XKB_ID_USE_CORE_KBD, events, 0, events, parts, parts, nullptr);
        if (const auto* extension = xcb_get_extension_data(connection, &xcb_xkb_id))
            m_xkbEventBase = extension->first_event;
    }
    readNumLockMask();
}

X11GlobalHotKeyBackend::~X11GlobalHotKeyBackend()
{
    if (checkConnection()) {
        for (const auto& [id, grabbed] : m_grabs)
            ungrab(grabbed);
        xcb_flush(m_connection->connection);
    }
}

bool X11GlobalHotKeyBackend::isAvailable() const
{
    return !m_connection->broken();
}

bool X11GlobalHotKeyBackend::checkConnection()
{
    if (!m_connection->broken())
        return true;
    if (!m_lossLogged) {
        m_lossLogged = true;
        log().error("The global shortcuts' connection to the X server broke: every later registration fails");
    }
    return false;
}

void X11GlobalHotKeyBackend::readNumLockMask()
{
    // NumLock's modifier is whatever the server's modifier mapping says, not always Mod2.
    xcb_connection_t* connection = m_connection->connection;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const std::uint8_t first = setup->min_keycode;
    const std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    auto keyboardCookie = xcb_get_keyboard_mapping(connection, first, count);
    auto modifierCookie = xcb_get_modifier_mapping(connection);
    ReplyPointer<xcb_get_keyboard_mapping_reply_t> keyboard(xcb_get_keyboard_mapping_reply(connection, keyboardCookie, nullptr));
    ReplyPointer<xcb_get_modifier_mapping_reply_t> modifiers(xcb_get_modifier_mapping_reply(connection, modifierCookie, nullptr));
    m_numLockMask = 0;
    if (!keyboard || !modifiers)
        return;
    std::set<std::uint8_t> numLockKeys;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(keyboard.get());
    const int perKey = keyboard->keysyms_per_keycode;
    for (int key = 0; perKey > 0 && key < count; ++key) {
        for (int level = 0; level < perKey; ++level) {
            if (symbols[key * perKey + level] == numLockKeysym)
                numLockKeys.insert(static_cast<std::uint8_t>(first + key));
        }
    }
    const xcb_keycode_t* keys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int perModifier = modifiers->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int key = 0; key < perModifier; ++key) {
            if (numLockKeys.contains(keys[modifier * perModifier + key]))
                m_numLockMask = static_cast<std::uint16_t>(1u << modifier);
        }
    }
}

void X11GlobalHotKeyBackend::setPressHandler(PressHandler handler)
{
    m_handler = std::move(handler);
}

std::optional<int> X11GlobalHotKeyBackend::refusal(std::uint32_t keyCode, std::uint32_t carbonModifiers)
{
    if (carbonModifiers != 0 && (carbonModifiers & ~(carbonShift | carbonOption)) == 0)
        return shiftOrOptionOnlyStatus;
    if (carbonModifiers & carbonFunction)
        return functionModifierStatus;
    if (!xKeycode(keyCode))
        return unmappableKeyStatus;
    return std::nullopt;
}

X11GlobalHotKeyBackend::MappedShortcut X11GlobalHotKeyBackend::mapped(std::uint32_t keyCode, std::uint32_t carbon)
{
    std::uint16_t mask = 0;
    if (carbon & carbonControl)
        mask |= XCB_MOD_MASK_CONTROL;
    if (carbon & carbonShift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (carbon & carbonOption)
        mask |= XCB_MOD_MASK_1;
    if (carbon & carbonCommand)
        mask |= XCB_MOD_MASK_4;
    return { xKeycode(keyCode).value_or(0), mask };
}

int X11GlobalHotKeyBackend::registerHotKey(std::uint32_t id, std::uint32_t keyCode, std::uint32_t modifiers, bool)
{
    // X has no shared grabs: a second, non-exclusive attempt by the caller meets the same answer.
    if (auto status = refusal(keyCode, modifiers))
        return *status;
    if (!checkConnection())
        return displayUnavailableStatus;
    unregisterHotKey(id);
    const Grab wanted = mapped(keyCode, modifiers);
    const int status = grab(wanted);
    if (status == 0)
        m_grabs[id] = wanted;
    return status;
}

std::vector<std::uint16_t> X11GlobalHotKeyBackend::lockVariants() const
{
    const std::array<std::uint16_t, 4> locks { 0, XCB_MOD_MASK_LOCK, m_numLockMask, static_cast<std::uint16_t>(m_numLockMask | XCB_MOD_MASK_LOCK) };
    std::vector<std::uint16_t> variants;
    for (auto lock : locks) {
        // Without a NumLock modifier the last two are the first two again.
        if (std::find(variants.begin(), variants.end(), lock) == variants.end())
            variants.push_back(lock);
    }
    return variants;
}

int X11GlobalHotKeyBackend::grab(const Grab& wanted)
{
    xcb_connection_t* connection = m_connection->connection;
    const auto variants = lockVariants();
    std::vector<xcb_void_cookie_t> cookies;
    for (auto lock : variants) {
        cookies.push_back(xcb_grab_key_checked(connection, 0, m_connection->root, wanted.modifiers | lock, wanted.keycode,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    int status = 0;
    std::vector<std::uint16_t> taken;
    for (std::size_t index = 0; index < cookies.size(); ++index) {
        ReplyPointer<xcb_generic_error_t> error(xcb_request_check(connection, cookies[index]));
        if (!error) {
            taken.push_back(variants[index]);
        } else if (status == 0) {
            status = error->error_code == badAccess ? heldByAnotherClientStatus : serverErrorStatus;
        }
    }
    if (!checkConnection())
        return displayUnavailableStatus;
    if (status != 0) {
        // A grab refused half-way lets go of the variants it took, so a failed shortcut holds no key.
        for (auto lock : taken)
            xcb_ungrab_key(connection, wanted.keycode, m_connection->root, wanted.modifiers | lock);
        xcb_flush(connection);
    }
    return status;
}

void X11GlobalHotKeyBackend::ungrab(const Grab& grabbed)
{
    xcb_connection_t* connection = m_connection->connection;
    for (auto lock : lockVariants())
        xcb_ungrab_key(connection, grabbed.keycode, m_connection->root, grabbed.modifiers | lock);
}

void X11GlobalHotKeyBackend::unregisterHotKey(std::uint32_t id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    if (checkConnection()) {
        ungrab(found->second);
        // The server takes requests from its clients in any interleaving: a round trip makes the shortcut
        // free for another client by the time this returns, not at some later turn of ours.
        xcb_connection_t* connection = m_connection->connection;
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    m_held.erase(found->second.keycode);
    m_grabs.erase(found);
}

bool X11GlobalHotKeyBackend::isKeyDown(std::uint32_t keyCode)
{
    const auto keycode = xKeycode(keyCode);
    if (!keycode || !checkConnection())
        return false;
    xcb_connection_t* connection = m_connection->connection;
    ReplyPointer<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr));
    if (!keymap)
        return false;
    return keymap->keys[*keycode / 8] & (1u << (*keycode % 8));
}

std::optional<int> X11GlobalHotKeyBackend::eventDescriptor() const
{
    if (m_connection->broken())
        return std::nullopt;
    return xcb_get_file_descriptor(m_connection->connection);
}

void X11GlobalHotKeyBackend::dispatchPendingEvents()
{
    if (!checkConnection())
        return;
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection->connection)) {
        ReplyPointer<xcb_generic_event_t> event(raw);
        handleEvent(event.get());
    }
    checkConnection();
}

void X11GlobalHotKeyBackend::handleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    const std::uint8_t type = event->response_type & 0x7f;
    if (m_xkbEventBase && type == *m_xkbEventBase) {
        // The XKB event's own kind is its second byte.
        const std::uint8_t xkbType = static_cast<const std::uint8_t*>(raw)[1];
        if (xkbType == XCB_XKB_MAP_NOTIFY || xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY)
            keyboardMappingChanged();
        return;
    }
    switch (type) {
    case XCB_KEY_PRESS: {
        const auto* press = static_cast<const xcb_key_press_event_t*>(raw);
        const std::uint16_t state = press->state & 0xff & ~(XCB_MOD_MASK_LOCK | m_numLockMask);
        std::optional<std::uint32_t> pressed;
        for (const auto& [id, grabbed] : m_grabs) {
            if (grabbed.keycode == press->detail && grabbed.modifiers == state)
                pressed = id;
        }
        if (!pressed)
            return;
        // Without detectable auto-repeat the server sends a release before each repeat, at its time.
        const bool repeated = m_held.contains(press->detail)
            || (!m_detectableAutoRepeat && m_lastRelease && m_lastRelease->first == press->detail && m_lastRelease->second == press->time);
        m_held.insert(press->detail);
        m_lastRelease.reset();
        if (!repeated && m_handler)
            m_handler(*pressed);
        return;
    }
    case XCB_KEY_RELEASE: {
        const auto* release = static_cast<const xcb_key_release_event_t*>(raw);
        if (m_held.erase(release->detail))
            m_lastRelease = std::pair { release->detail, release->time };
        return;
    }
    case XCB_MAPPING_NOTIFY: {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(raw);
        if (mapping->request == XCB_MAPPING_POINTER)
            return;
        keyboardMappingChanged();
        return;
    }
    default:
        // Errors of requests nobody checks, and events that are not ours.
        return;
    }
}

void X11GlobalHotKeyBackend::keyboardMappingChanged()
{
    // NumLock may have moved to another modifier: take the grabs again with its new bit.
    for (const auto& [id, grabbed] : m_grabs)
        ungrab(grabbed);
    readNumLockMask();
    for (auto it = m_grabs.begin(); it != m_grabs.end();) {
        if (grab(it->second) != 0) {
            log().error("A global shortcut was lost when the keyboard mapping changed id=%{public}u",
                { publicField("id", static_cast<std::uint64_t>(it->first)) });
            it = m_grabs.erase(it);
        } else {
            ++it;
        }
    }
}

}
