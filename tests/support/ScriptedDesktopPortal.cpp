#include "tests/support/ScriptedDesktopPortal.h"

#include "platform/power/BusEventLoop.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <future>
#include <map>
#include <stdexcept>
#include <unistd.h>
#include <variant>

namespace kestrovane::test {

namespace {

constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* sessionPrefix = "/org/freedesktop/portal/desktop/session";
constexpr const char* screenCast = "org.freedesktop.portal.ScreenCast";
constexpr const char* screenshot = "org.freedesktop.portal.Screenshot";
constexpr const char* globalShortcuts = "org.freedesktop.portal.GlobalShortcuts";

using Option = std::variant<std::uint32_t, bool, std::string>;
using Options = std::map<std::string, Option>;

Options readOptions(sd_bus_message* message)
{
    Options options;
    if (sd_bus_message_enter_container(message, 'a', "{sv}") < 0)
        return options;
    while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
        const char* key = nullptr;
        sd_bus_message_read(message, "s", &key);
        const char* contents = nullptr;
        sd_bus_message_peek_type(message, nullptr, &contents);
        const std::string type = contents ? contents : "";
        if (type == "u") {
            std::uint32_t value = 0;
            sd_bus_message_read(message, "v", "u", &value);
            options[key] = value;
        } else if (type == "b") {
            int value = 0;
            sd_bus_message_read(message, "v", "b", &value);
            options[key] = value != 0;
        } else if (type == "s") {
            const char* value = nullptr;
            sd_bus_message_read(message, "v", "s", &value);
            options[key] = std::string(value);
        } else {
            sd_bus_message_skip(message, "v");
        }
        sd_bus_message_exit_container(message);
    }
    sd_bus_message_exit_container(message);
    return options;
}

template<typename Value>
std::optional<Value> option(const Options& options, const char* key)
{
    const auto found = options.find(key);
    if (found == options.end() || !std::holds_alternative<Value>(found->second))
        return std::nullopt;
    return std::get<Value>(found->second);
}

std::string senderPart(sd_bus_message* message)
{
    std::string part;
    const char* sender = sd_bus_message_get_sender(message);
    for (const char* character = sender ? sender + (sender[0] == ':' ? 1 : 0) : ""; *character; ++character)
        part.push_back(*character == '.' ? '_' : *character);
    return part;
}

int replyError(sd_bus_message* message, const char* name, const char* text)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_error_set(&error, name, text);
    const int result = sd_bus_reply_method_error(message, &error);
    sd_bus_error_free(&error);
    return result < 0 ? result : 1;
}

void openEntry(sd_bus_message* message, const char* key)
{
    sd_bus_message_open_container(message, 'e', "sv");
    sd_bus_message_append(message, "s", key);
}

void appendTextEntry(sd_bus_message* message, const char* key, const char* text, const char* type = "s")
{
    openEntry(message, key);
    sd_bus_message_append(message, "v", type, text);
    sd_bus_message_close_container(message);
}

}

ScriptedDesktopPortal::ScriptedDesktopPortal(const std::string& busAddress, Script script)
    : m_script(std::move(script))
{
    sd_bus* bus = nullptr;
    int result = sd_bus_new(&bus);
    if (result >= 0 && (result = sd_bus_set_address(bus, busAddress.c_str())) >= 0 && (result = sd_bus_set_bus_client(bus, 1)) >= 0
        && (result = sd_bus_negotiate_fds(bus, 1)) >= 0)
        result = sd_bus_start(bus);
    auto handler = [](sd_bus_message* message, void* userdata, sd_bus_error*) { return static_cast<ScriptedDesktopPortal*>(userdata)->handle(message); };
    if (result >= 0)
        result = sd_bus_add_object(bus, nullptr, portalPath, handler, this);
    if (result >= 0)
        result = sd_bus_add_fallback(bus, nullptr, sessionPrefix, handler, this);
    if (result >= 0)
        result = sd_bus_request_name(bus, "org.freedesktop.portal.Desktop", 0);
    if (result < 0) {
        sd_bus_flush_close_unref(bus);
        throw std::runtime_error(std::string("cannot play the desktop portal: ") + std::strerror(-result));
    }
    m_loop = std::make_unique<BusEventLoop>(bus);
}

ScriptedDesktopPortal::~ScriptedDesktopPortal()
{
    m_loop.reset();
}

void ScriptedDesktopPortal::setScript(Script script)
{
    std::lock_guard guard(m_lock);
    m_script = std::move(script);
}

ScriptedDesktopPortal::Observed ScriptedDesktopPortal::observed() const
{
    std::lock_guard guard(m_lock);
    return m_observed;
}

std::set<std::string> ScriptedDesktopPortal::knownTokens() const
{
    std::lock_guard guard(m_lock);
    return m_tokens;
}

void ScriptedDesktopPortal::forgetTokens()
{
    std::lock_guard guard(m_lock);
    m_tokens.clear();
}

int ScriptedDesktopPortal::openSessions() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_sessions.size());
}

void ScriptedDesktopPortal::sendAndWait(const std::function<void(sd_bus&)>& send)
{
    std::promise<void> sent;
    m_loop->post([&](sd_bus& bus) {
        send(bus);
        sd_bus_flush(&bus);
        sent.set_value();
    });
    sent.get_future().get();
}

void ScriptedDesktopPortal::closeSessions()
{
    sendAndWait([&](sd_bus& bus) {
        std::set<std::string> sessions;
        {
            std::lock_guard guard(m_lock);
            sessions.swap(m_sessions);
        }
        for (const auto& session : sessions) {
            sd_bus_message* signal = nullptr;
            if (sd_bus_message_new_signal(&bus, &signal, session.c_str(), "org.freedesktop.portal.Session", "Closed") >= 0) {
                sd_bus_message_open_container(signal, 'a', "{sv}");
                sd_bus_message_close_container(signal);
                sd_bus_send(&bus, signal, nullptr);
            }
            sd_bus_message_unref(signal);
        }
    });
}

void ScriptedDesktopPortal::activateShortcut(const std::string& shortcutID)
{
    sendAndWait([&](sd_bus& bus) {
        std::string session;
        {
            std::lock_guard guard(m_lock);
            session = m_shortcutsSession;
        }
        sd_bus_message* signal = nullptr;
        if (!session.empty() && sd_bus_message_new_signal(&bus, &signal, portalPath, globalShortcuts, "Activated") >= 0) {
            sd_bus_message_append(signal, "ost", session.c_str(), shortcutID.c_str(), std::uint64_t { 0 });
            sd_bus_message_open_container(signal, 'a', "{sv}");
            sd_bus_message_close_container(signal);
            sd_bus_send(&bus, signal, nullptr);
        }
        sd_bus_message_unref(signal);
    });
}

int ScriptedDesktopPortal::answer(sd_bus_message* call, const std::string& handleToken, std::uint32_t code,
    const std::function<void(sd_bus_message*)>& results)
{
    const std::string request = std::string(portalPath) + "/request/" + senderPart(call) + "/" + handleToken;
    if (const int result = sd_bus_reply_method_return(call, "o", request.c_str()); result < 0)
        return result;
    sd_bus* bus = sd_bus_message_get_bus(call);
    sd_bus_message* signal = nullptr;
    if (sd_bus_message_new_signal(bus, &signal, request.c_str(), "org.freedesktop.portal.Request", "Response") < 0)
        return 1;
    sd_bus_message_append(signal, "u", code);
    sd_bus_message_open_container(signal, 'a', "{sv}");
    if (results)
        results(signal);
    sd_bus_message_close_container(signal);
    sd_bus_send(bus, signal, nullptr);
    sd_bus_message_unref(signal);
    return 1;
}

int ScriptedDesktopPortal::createSession(sd_bus_message* message, std::unique_lock<std::mutex>& guard, const char* handleType)
{
    const auto options = readOptions(message);
    const std::string session = std::string(sessionPrefix) + "/" + senderPart(message) + "/" + option<std::string>(options, "session_handle_token").value_or("s");
    m_sessions.insert(session);
    guard.unlock();
    return answer(message, option<std::string>(options, "handle_token").value_or(""), 0,
        [&](sd_bus_message* results) { appendTextEntry(results, "session_handle", session.c_str(), handleType); });
}

int ScriptedDesktopPortal::handle(sd_bus_message* message)
{
    std::unique_lock guard(m_lock);
    const Script script = m_script;
    const char* path = sd_bus_message_get_path(message);
    if (sd_bus_message_is_method_call(message, "org.freedesktop.portal.Session", "Close")) {
        if (m_sessions.erase(path ? path : "") > 0)
            ++m_observed.sessionsClosedByCaller;
        guard.unlock();
        sd_bus_reply_method_return(message, "");
        return 1;
    }
    if (sd_bus_message_is_method_call(message, "org.freedesktop.DBus.Properties", "Get")) {
        const char* interface = nullptr;
        const char* property = nullptr;
        sd_bus_message_read(message, "ss", &interface, &property);
        const std::string name = property ? property : "";
        const bool castOffered = script.offersScreenCast && std::string(interface) == screenCast;
        const bool shotOffered = script.offersScreenshot && std::string(interface) == screenshot;
        const bool shortcutsOffered = script.offersGlobalShortcuts && std::string(interface) == globalShortcuts;
        guard.unlock();
        if (shortcutsOffered && name == "version")
            return sd_bus_reply_method_return(message, "v", "u", 1u) < 0 ? -1 : 1;
        if (castOffered && name == "AvailableSourceTypes")
            return sd_bus_reply_method_return(message, "v", "u", script.sourceTypes) < 0 ? -1 : 1;
        if (castOffered && name == "AvailableCursorModes")
            return sd_bus_reply_method_return(message, "v", "u", script.cursorModes) < 0 ? -1 : 1;
        if ((castOffered || shotOffered) && name == "version")
            return sd_bus_reply_method_return(message, "v", "u", castOffered ? 4u : 2u) < 0 ? -1 : 1;
        return replyError(message, "org.freedesktop.DBus.Error.UnknownInterface", "No such interface");
    }
    const char* called = sd_bus_message_get_interface(message);
    const std::string interface = called ? called : "";
    const bool castCall = interface == screenCast;
    const bool shotCall = interface == screenshot;
    const bool shortcutsCall = interface == globalShortcuts;
    if ((castCall && !script.offersScreenCast) || (shotCall && !script.offersScreenshot) || (shortcutsCall && !script.offersGlobalShortcuts)) {
        guard.unlock();
        return replyError(message, "org.freedesktop.DBus.Error.UnknownMethod", "No such interface");
    }
    // The shortcuts portal hands the session back as an object path, the screen cast portal as a string.
    if (sd_bus_message_is_method_call(message, globalShortcuts, "CreateSession"))
        return createSession(message, guard, "o");
    if (sd_bus_message_is_method_call(message, globalShortcuts, "BindShortcuts")) {
        const char* session = nullptr;
        sd_bus_message_read(message, "o", &session);
        std::vector<BoundShortcut> shortcuts;
        if (sd_bus_message_enter_container(message, 'a', "(sa{sv})") >= 0) {
            while (sd_bus_message_enter_container(message, 'r', "sa{sv}") > 0) {
                const char* id = nullptr;
                sd_bus_message_read(message, "s", &id);
                const auto properties = readOptions(message);
                shortcuts.push_back({ id ? id : "", option<std::string>(properties, "description").value_or(""),
                    option<std::string>(properties, "preferred_trigger").value_or("") });
                sd_bus_message_exit_container(message);
            }
            sd_bus_message_exit_container(message);
        }
        const char* parent = nullptr;
        sd_bus_message_read(message, "s", &parent);
        const auto options = readOptions(message);
        m_observed.shortcutBindings.push_back(shortcuts);
        if (script.bindAnswer == 0)
            m_shortcutsSession = session ? session : "";
        guard.unlock();
        return answer(message, option<std::string>(options, "handle_token").value_or(""), script.bindAnswer, [&](sd_bus_message* results) {
            if (script.bindAnswer != 0)
                return;
            openEntry(results, "shortcuts");
            sd_bus_message_open_container(results, 'v', "a(sa{sv})");
            sd_bus_message_open_container(results, 'a', "(sa{sv})");
            for (const auto& shortcut : shortcuts) {
                sd_bus_message_open_container(results, 'r', "sa{sv}");
                sd_bus_message_append(results, "s", shortcut.id.c_str());
                sd_bus_message_open_container(results, 'a', "{sv}");
                appendTextEntry(results, "description", shortcut.description.c_str());
                appendTextEntry(results, "trigger_description", shortcut.preferredTrigger.c_str());
                sd_bus_message_close_container(results);
                sd_bus_message_close_container(results);
            }
            sd_bus_message_close_container(results);
            sd_bus_message_close_container(results);
            sd_bus_message_close_container(results);
        });
    }
    if (sd_bus_message_is_method_call(message, screenCast, "CreateSession"))
        return createSession(message, guard, "s");
    if (sd_bus_message_is_method_call(message, screenCast, "SelectSources")) {
        const char* session = nullptr;
        sd_bus_message_read(message, "o", &session);
        const auto options = readOptions(message);
        m_observed.restoreTokensGiven.push_back(option<std::string>(options, "restore_token"));
        m_observed.cursorModes.push_back(option<std::uint32_t>(options, "cursor_mode").value_or(0));
        m_observed.persistModes.push_back(option<std::uint32_t>(options, "persist_mode").value_or(0));
        m_observed.sourceTypes.push_back(option<std::uint32_t>(options, "types").value_or(0));
        guard.unlock();
        return answer(message, option<std::string>(options, "handle_token").value_or(""), 0, {});
    }
    if (sd_bus_message_is_method_call(message, screenCast, "Start")) {
        const char* session = nullptr;
        const char* parent = nullptr;
        sd_bus_message_read(message, "os", &session, &parent);
        const auto options = readOptions(message);
        const auto given = m_observed.restoreTokensGiven.empty() ? std::nullopt : m_observed.restoreTokensGiven.back();
        const bool window = !m_observed.sourceTypes.empty() && m_observed.sourceTypes.back() == 2 && script.windowNodeID;
        const std::uint32_t nodeID = window ? *script.windowNodeID : script.nodeID;
        const auto size = window ? script.windowSize : script.size;
        const std::uint32_t sourceType = window ? 2u : 1u;
        std::uint32_t code = 0;
        if (given && m_tokens.erase(*given) > 0) {
            code = 0;
        } else if (given && script.failsOnUnknownToken) {
            code = 2;
        } else {
            ++m_observed.dialogs;
            code = script.dialogAnswer;
        }
        std::string token;
        if (code == 0) {
            token = "restore-" + std::to_string(++m_tokenCount);
            m_tokens.insert(token);
        }
        guard.unlock();
        return answer(message, option<std::string>(options, "handle_token").value_or(""), code, [&](sd_bus_message* results) {
            if (code != 0)
                return;
            if (script.mistypesStreams) {
                appendTextEntry(results, "streams", "not streams");
            } else if (!script.omitsStreams) {
                openEntry(results, "streams");
                sd_bus_message_open_container(results, 'v', "a(ua{sv})");
                sd_bus_message_open_container(results, 'a', "(ua{sv})");
                sd_bus_message_open_container(results, 'r', "ua{sv}");
                sd_bus_message_append(results, "u", nodeID);
                sd_bus_message_open_container(results, 'a', "{sv}");
                openEntry(results, "size");
                sd_bus_message_append(results, "v", "(ii)", size.first, size.second);
                sd_bus_message_close_container(results);
                openEntry(results, "source_type");
                sd_bus_message_append(results, "v", "u", sourceType);
                sd_bus_message_close_container(results);
                sd_bus_message_close_container(results);
                sd_bus_message_close_container(results);
                sd_bus_message_close_container(results);
                sd_bus_message_close_container(results);
                sd_bus_message_close_container(results);
            }
            appendTextEntry(results, "restore_token", token.c_str());
        });
    }
    if (sd_bus_message_is_method_call(message, screenCast, "OpenPipeWireRemote")) {
        guard.unlock();
        FileDescriptor remote = script.remote ? script.remote() : FileDescriptor();
        if (!remote)
            return replyError(message, "org.freedesktop.portal.Error.Failed", "No PipeWire");
        return sd_bus_reply_method_return(message, "h", remote.get()) < 0 ? -1 : 1;
    }
    if (sd_bus_message_is_method_call(message, screenshot, "Screenshot")) {
        const char* parent = nullptr;
        sd_bus_message_read(message, "s", &parent);
        const auto options = readOptions(message);
        ++m_observed.screenshots;
        guard.unlock();
        return answer(message, option<std::string>(options, "handle_token").value_or(""), script.screenshotAnswer, [&](sd_bus_message* results) {
            if (script.screenshotAnswer != 0)
                return;
            appendTextEntry(results, "uri", script.screenshotURI.c_str());
        });
    }
    return 0;
}

}
