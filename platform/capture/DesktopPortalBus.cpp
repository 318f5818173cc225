#include "platform/capture/DesktopPortalBus.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/power/BusHandles.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kestrovane {

namespace {

constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";
// How long a plain call may take; the dialogs are waited for through their Response instead.
constexpr std::uint64_t callMicroseconds = 25'000'000;

struct Slot {
    sd_bus_slot* slot = nullptr;
    ~Slot() { sd_bus_slot_unref(slot); }
};

[[noreturn]] void failBus(const std::string& what, int result, const BusError& error)
{
    failCapture(CaptureStreamError::systemStopped, what + ": " + error.text(result) + ".");
}

void check(int result, const char* what)
{
    if (result < 0)
        failCapture(CaptureStreamError::systemStopped, std::string(what) + ": " + std::strerror(-result) + ".");
}

// Reads a variant's value of the types we know; skips any other and answers none.
std::optional<PortalValue> readVariant(sd_bus_message*);

PortalResults readDictionary(sd_bus_message* message)
{
    PortalResults results;
    check(sd_bus_message_enter_container(message, 'a', "{sv}"), "The portal's answer could not be read");
    int entered = 0;
    while ((entered = sd_bus_message_enter_container(message, 'e', "sv")) > 0) {
        const char* key = nullptr;
        check(sd_bus_message_read(message, "s", &key), "The portal's answer could not be read");
        if (auto value = readVariant(message))
            results.emplace(key, std::move(*value));
        check(sd_bus_message_exit_container(message), "The portal's answer could not be read");
    }
    check(entered, "The portal's answer could not be read");
    check(sd_bus_message_exit_container(message), "The portal's answer could not be read");
    return results;
}

template<typename Value>
std::optional<Value> lookUp(const PortalResults& results, const char* key)
{
    const auto found = results.find(key);
    if (found == results.end() || !std::holds_alternative<Value>(found->second))
        return std::nullopt;
    return std::get<Value>(found->second);
}

std::vector<PortalStreamDescription> readStreams(sd_bus_message* message)
{
    std::vector<PortalStreamDescription> streams;
    check(sd_bus_message_enter_container(message, 'a', "(ua{sv})"), "The portal's streams could not be read");
    int entered = 0;
    while ((entered = sd_bus_message_enter_container(message, 'r', "ua{sv}")) > 0) {
        PortalStreamDescription stream;
        check(sd_bus_message_read(message, "u", &stream.nodeID), "The portal's streams could not be read");
        const auto properties = readDictionary(message);
        stream.size = lookUp<std::pair<int, int>>(properties, "size");
        stream.position = lookUp<std::pair<int, int>>(properties, "position");
        stream.sourceType = lookUp<std::uint32_t>(properties, "source_type");
        streams.push_back(stream);
        check(sd_bus_message_exit_container(message), "The portal's streams could not be read");
    }
    check(entered, "The portal's streams could not be read");
    check(sd_bus_message_exit_container(message), "The portal's streams could not be read");
    return streams;
}

std::optional<PortalValue> readVariant(sd_bus_message* message)
{
    const char* contents = nullptr;
    check(sd_bus_message_peek_type(message, nullptr, &contents), "The portal's answer could not be read");
    const std::string type = contents ? contents : "";
    std::optional<PortalValue> value;
    if (type != "u" && type != "b" && type != "s" && type != "o" && type != "(ii)" && type != "a(ua{sv})") {
        check(sd_bus_message_skip(message, "v"), "The portal's answer could not be read");
        return value;
    }
    check(sd_bus_message_enter_container(message, 'v', type.c_str()), "The portal's answer could not be read");
    if (type == "u") {
        std::uint32_t number = 0;
        check(sd_bus_message_read(message, "u", &number), "The portal's answer could not be read");
        value = number;
    } else if (type == "b") {
        int flag = 0;
        check(sd_bus_message_read(message, "b", &flag), "The portal's answer could not be read");
        value = flag != 0;
    } else if (type == "s" || type == "o") {
        const char* text = nullptr;
        check(sd_bus_message_read(message, type.c_str(), &text), "The portal's answer could not be read");
        value = std::string(text ? text : "");
    } else if (type == "(ii)") {
        int first = 0;
        int second = 0;
        check(sd_bus_message_read(message, "(ii)", &first, &second), "The portal's answer could not be read");
        value = std::pair { first, second };
    } else {
        value = readStreams(message);
    }
    check(sd_bus_message_exit_container(message), "The portal's answer could not be read");
    return value;
}

struct PendingResponse {
    bool arrived = false;
    DesktopPortalBus::Response response;
    std::optional<std::string> unreadable;
};

int onResponse(sd_bus_message* message, void* data, sd_bus_error*)
{
    auto& pending = *static_cast<PendingResponse*>(data);
    pending.arrived = true;
    try {
        pending.response = readPortalResponse(message);
    } catch (const CaptureStreamError& error) {
        pending.unreadable = error.message();
    }
    return 0;
}

int onClosed(sd_bus_message*, void* data, sd_bus_error*)
{
    *static_cast<bool*>(data) = true;
    return 0;
}

std::uint64_t processTokenBase()
{
    return static_cast<std::uint64_t>(::getpid());
}

}

DesktopPortalBus::Response readPortalResponse(sd_bus_message* message)
{
    DesktopPortalBus::Response response;
    check(sd_bus_message_read(message, "u", &response.code), "The portal's answer could not be read");
    response.results = readDictionary(message);
    return response;
}

void appendPortalOptions(sd_bus_message* message, const PortalOptions& options)
{
    check(sd_bus_message_open_container(message, 'a', "{sv}"), "The portal call could not be written");
    for (const auto& [key, value] : options) {
        check(sd_bus_message_open_container(message, 'e', "sv"), "The portal call could not be written");
        check(sd_bus_message_append(message, "s", key.c_str()), "The portal call could not be written");
        if (const auto* number = std::get_if<std::uint32_t>(&value))
            check(sd_bus_message_append(message, "v", "u", *number), "The portal call could not be written");
        else if (const auto* flag = std::get_if<bool>(&value))
            check(sd_bus_message_append(message, "v", "b", static_cast<int>(*flag)), "The portal call could not be written");
        else
            check(sd_bus_message_append(message, "v", "s", std::get<std::string>(value).c_str()), "The portal call could not be written");
        check(sd_bus_message_close_container(message), "The portal call could not be written");
    }
    check(sd_bus_message_close_container(message), "The portal call could not be written");
}

DesktopPortalBus::DesktopPortalBus(std::optional<std::string> address)
{
    int result = 0;
    if (!address) {
        result = sd_bus_open_user(&m_bus);
    } else if ((result = sd_bus_new(&m_bus)) >= 0) {
        if ((result = sd_bus_set_address(m_bus, address->c_str())) >= 0 && (result = sd_bus_set_bus_client(m_bus, 1)) >= 0
            && (result = sd_bus_negotiate_fds(m_bus, 1)) >= 0)
            result = sd_bus_start(m_bus);
    }
    const char* unique = nullptr;
    if (result >= 0)
        result = sd_bus_get_unique_name(m_bus, &unique);
    if (result < 0) {
        m_bus = sd_bus_flush_close_unref(m_bus);
        failCapture(CaptureStreamError::systemStopped, std::string("The session bus cannot be reached: ") + std::strerror(-result) + ".");
    }
    // ":1.42" names its requests "/org/freedesktop/portal/desktop/request/1_42/<token>".
    for (const char* character = unique + (unique[0] == ':' ? 1 : 0); *character; ++character)
        m_senderPart.push_back(*character == '.' ? '_' : *character);
}

DesktopPortalBus::~DesktopPortalBus()
{
    sd_bus_slot_unref(static_cast<sd_bus_slot*>(m_closedSlot));
    sd_bus_flush_close_unref(m_bus);
}

std::string DesktopPortalBus::newToken()
{
    static std::atomic<std::uint64_t> counter = 0;
    return "kestrovane_" + std::to_string(processTokenBase()) + "_" + std::to_string(++counter);
}

std::optional<std::uint32_t> DesktopPortalBus::uintProperty(const std::string& interface, const std::string& property)
{
    BusError error;
    std::uint32_t value = 0;
    if (sd_bus_get_property_trivial(m_bus, portalName, portalPath, interface.c_str(), property.c_str(), &error.error, 'u', &value) < 0)
        return std::nullopt;
    return value;
}

bool DesktopPortalBus::portalAnswers()
{
    BusError error;
    BusMessage reply;
    return sd_bus_call_method(m_bus, portalName, portalPath, "org.freedesktop.DBus.Peer", "Ping", &error.error, &reply.message, "") >= 0;
}

DesktopPortalBus::Response DesktopPortalBus::request(const std::string& interface, const std::string& method,
    const std::function<void(sd_bus_message*)>& leading, PortalOptions options, std::chrono::milliseconds timeout,
    const std::function<bool()>& cancelled)
{
    const std::string token = newToken();
    const std::string requestPath = std::string(portalPath) + "/request/" + m_senderPart + "/" + token;
    PendingResponse pending;
    Slot match;
    check(sd_bus_match_signal(m_bus, &match.slot, nullptr, requestPath.c_str(), requestInterface, "Response", onResponse, &pending),
        "The portal's answer cannot be listened for");
    BusMessage call;
    check(sd_bus_message_new_method_call(m_bus, &call.message, portalName, portalPath, interface.c_str(), method.c_str()),
        "The portal call could not be written");
    if (leading)
        leading(call.message);
    options.emplace_back("handle_token", token);
    appendPortalOptions(call.message, options);
    BusError error;
    BusMessage reply;
    const int result = sd_bus_call(m_bus, call.message, callMicroseconds, &error.error, &reply.message);
    if (result < 0)
        failBus("The desktop portal refused " + method, result, error);
    const char* handle = nullptr;
    if (sd_bus_message_read(reply.message, "o", &handle) < 0 || !handle)
        failCapture(CaptureStreamError::systemStopped, "The desktop portal answered " + method + " without a request.");
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pending.arrived) {
        int processed = 0;
        while ((processed = sd_bus_process(m_bus, nullptr)) > 0 && !pending.arrived) {
        }
        if (pending.arrived)
            break;
        check(processed, "The session bus connection failed");
        const bool gaveUp = cancelled && cancelled();
        if (gaveUp || std::chrono::steady_clock::now() >= deadline) {
            callIgnoringReply(handle, requestInterface, "Close");
            failCapture(CaptureStreamError::systemStopped,
                gaveUp ? "The screen cast was cancelled before the desktop answered." : "The desktop portal did not answer " + method + ".");
        }
        sd_bus_wait(m_bus, 100'000);
    }
    if (pending.unreadable)
        failCapture(CaptureStreamError::systemStopped, *pending.unreadable + ".");
    return pending.response;
}

int DesktopPortalBus::callForDescriptor(const std::string& interface, const std::string& method, const std::function<void(sd_bus_message*)>& arguments)
{
    BusMessage call;
    check(sd_bus_message_new_method_call(m_bus, &call.message, portalName, portalPath, interface.c_str(), method.c_str()),
        "The portal call could not be written");
    if (arguments)
        arguments(call.message);
    BusError error;
    BusMessage reply;
    const int result = sd_bus_call(m_bus, call.message, callMicroseconds, &error.error, &reply.message);
    if (result < 0)
        failBus("The desktop portal refused " + method, result, error);
    int descriptor = -1;
    if (sd_bus_message_read(reply.message, "h", &descriptor) < 0 || descriptor < 0)
        failCapture(CaptureStreamError::systemStopped, "The desktop portal answered " + method + " without a descriptor.");
    // The message owns the one it carries.
    const int owned = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (owned < 0)
        failCapture(CaptureStreamError::systemStopped, "The desktop portal's descriptor could not be kept.");
    return owned;
}

void DesktopPortalBus::callIgnoringReply(const std::string& path, const std::string& interface, const std::string& method)
{
    BusError error;
    sd_bus_call_method(m_bus, portalName, path.c_str(), interface.c_str(), method.c_str(), &error.error, nullptr, "");
}

void DesktopPortalBus::watchSessionClosed(const std::string& sessionPath)
{
    sd_bus_slot* slot = nullptr;
    check(sd_bus_match_signal(m_bus, &slot, nullptr, sessionPath.c_str(), sessionInterface, "Closed", onClosed, &m_closed),
        "The screen cast's session cannot be listened for");
    sd_bus_slot_unref(static_cast<sd_bus_slot*>(m_closedSlot));
    m_closedSlot = slot;
}

bool DesktopPortalBus::closed()
{
    int processed = 0;
    while ((processed = sd_bus_process(m_bus, nullptr)) > 0) {
    }
    // A connection that broke closes every session the portal held for it.
    if (processed < 0)
        m_closed = true;
    return m_closed;
}

int DesktopPortalBus::descriptor() const
{
    return sd_bus_get_fd(m_bus);
}

short DesktopPortalBus::pollEvents() const
{
    const int events = sd_bus_get_events(m_bus);
    return static_cast<short>(events < 0 ? POLLIN : events);
}

}
