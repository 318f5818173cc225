#include "tests/support/TestLoginManager.h"

#include "platform/power/BusEventLoop.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace kestrovane::test {

namespace {

constexpr const char* managerPath = "/org/freedesktop/login1";
constexpr const char* managerInterface = "org.freedesktop.login1.Manager";

sd_bus* connectTo(const std::string& address)
{
    sd_bus* bus = nullptr;
    int result = sd_bus_new(&bus);
    if (result >= 0 && (result = sd_bus_set_address(bus, address.c_str())) >= 0 && (result = sd_bus_set_bus_client(bus, 1)) >= 0
        && (result = sd_bus_negotiate_fds(bus, 1)) >= 0)
        result = sd_bus_start(bus);
    if (result < 0) {
        sd_bus_unref(bus);
        throw std::runtime_error(std::string("cannot connect to the test bus: ") + std::strerror(-result));
    }
    return bus;
}

// Runs `emit` on the loop and waits until the message has left for the bus.
void emitOn(BusEventLoop& loop, std::function<int(sd_bus&)> emit)
{
    std::promise<int> sent;
    loop.post([&](sd_bus& bus) {
        int result = emit(bus);
        if (result >= 0)
            result = sd_bus_flush(&bus);
        sent.set_value(result);
    });
    if (const int result = sent.get_future().get(); result < 0)
        throw std::runtime_error(std::string("cannot emit on the test bus: ") + std::strerror(-result));
}

int emitPrepareForSleepOn(sd_bus& bus, bool start)
{
    return sd_bus_emit_signal(&bus, managerPath, managerInterface, "PrepareForSleep", "b", start ? 1 : 0);
}

}

TestLoginManager::TestLoginManager(const std::string& busAddress)
    : m_address(busAddress)
{
    sd_bus* bus = connectTo(busAddress);
    int result = sd_bus_add_object(
        bus, nullptr, managerPath, [](sd_bus_message* message, void* userdata, sd_bus_error* error) { return handleManagerCall(message, userdata, error); },
        this);
    if (result >= 0)
        result = sd_bus_request_name(bus, "org.freedesktop.login1", 0);
    if (result < 0) {
        sd_bus_flush_close_unref(bus);
        throw std::runtime_error(std::string("cannot play the login manager: ") + std::strerror(-result));
    }
    m_loop = std::make_unique<BusEventLoop>(bus);
}

TestLoginManager::~TestLoginManager()
{
    m_loop.reset();
    for (const auto& handed : m_handed)
        ::close(handed.readEnd);
}

int TestLoginManager::handleManagerCall(sd_bus_message* message, void* userdata, void* untypedError)
{
    auto* error = static_cast<sd_bus_error*>(untypedError);
    if (!sd_bus_message_is_method_call(message, managerInterface, "Inhibit"))
        return 0;
    auto& manager = *static_cast<TestLoginManager*>(userdata);
    const char* what = nullptr;
    const char* who = nullptr;
    const char* why = nullptr;
    const char* mode = nullptr;
    if (sd_bus_message_read(message, "ssss", &what, &who, &why, &mode) < 0)
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "Inhibit takes four texts");
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return sd_bus_error_set_errno(error, errno);
    // Noted before the reply goes out: the caller may look at the held inhibitors as soon as it has it.
    {
        std::lock_guard guard(manager.m_lock);
        manager.m_handed.push_back({ { what, mode }, ends[0] });
    }
    // The reply carries its own copy of the write end.
    const int result = sd_bus_reply_method_return(message, "h", ends[1]);
    ::close(ends[1]);
    if (result < 0) {
        std::lock_guard guard(manager.m_lock);
        manager.m_handed.pop_back();
        ::close(ends[0]);
        return result;
    }
    return 1;
}

void TestLoginManager::emitPrepareForSleep(bool start)
{
    emitOn(*m_loop, [start](sd_bus& bus) { return emitPrepareForSleepOn(bus, start); });
}

void TestLoginManager::emitPrepareForSleepWithWrongType()
{
    emitOn(*m_loop, [](sd_bus& bus) { return sd_bus_emit_signal(&bus, managerPath, managerInterface, "PrepareForSleep", "s", "true"); });
}

void TestLoginManager::emitPrepareForSleepFromAnotherSender(bool start)
{
    sd_bus* bus = connectTo(m_address);
    int result = emitPrepareForSleepOn(*bus, start);
    // A round trip on the same connection: once the bus answered, it has routed the signal before it.
    sd_bus_message* reply = nullptr;
    if (result >= 0)
        result = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", nullptr, &reply, "");
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    if (result < 0)
        throw std::runtime_error(std::string("cannot emit from another connection: ") + std::strerror(-result));
}

std::vector<TestLoginManager::Inhibitor> TestLoginManager::heldInhibitors() const
{
    std::lock_guard guard(m_lock);
    std::vector<Inhibitor> held;
    for (const auto& handed : m_handed) {
        pollfd end { handed.readEnd, POLLIN, 0 };
        // A pipe whose every write end is closed reads as hung up.
        if (::poll(&end, 1, 0) == 0)
            held.push_back(handed.inhibitor);
    }
    return held;
}

int TestLoginManager::inhibitorsHandedOut() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_handed.size());
}

}
