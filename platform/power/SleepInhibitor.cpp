#include "platform/power/SleepInhibitor.h"

#include "platform/log/Log.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstring>
#include <fcntl.h>

namespace kestrovane {

namespace {

const Log& inhibitorLog()
{
    static const Log instance("SleepInhibitor");
    return instance;
}

struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() { sd_bus_flush_close_unref(bus); }
};

struct Call {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    ~Call()
    {
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    }
};

int connect(Bus& connection, const std::optional<std::string>& address)
{
    if (!address)
        return sd_bus_open_system(&connection.bus);
    int result = sd_bus_new(&connection.bus);
    if (result >= 0)
        result = sd_bus_set_address(connection.bus, address->c_str());
    if (result >= 0)
        result = sd_bus_set_bus_client(connection.bus, 1);
    if (result >= 0)
        result = sd_bus_negotiate_fds(connection.bus, 1);
    if (result >= 0)
        result = sd_bus_start(connection.bus);
    return result;
}

// Said once per process: a machine without a login manager stays without one.
void sayUnavailable(const std::string& reason)
{
    static std::atomic<bool> said = false;
    if (!said.exchange(true))
        inhibitorLog().debug("Sleep is not held off: %s", { publicField("reason", reason) });
}

}

std::unique_ptr<SleepInhibitor> SleepInhibitor::take(const std::string& who, const std::string& why, const std::optional<std::string>& address)
{
    Bus connection;
    int result = connect(connection, address);
    if (result < 0) {
        sayUnavailable(std::string("no system bus (") + std::strerror(-result) + ")");
        return std::unique_ptr<SleepInhibitor>(new SleepInhibitor(FileDescriptor()));
    }
    Call call;
    result = sd_bus_call_method(connection.bus, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Inhibit",
        &call.error, &call.reply, "ssss", "idle:sleep", who.c_str(), why.c_str(), "block");
    int descriptor = -1;
    if (result >= 0)
        result = sd_bus_message_read(call.reply, "h", &descriptor);
    if (result < 0) {
        sayUnavailable(sd_bus_error_is_set(&call.error) && call.error.message ? call.error.message : std::strerror(-result));
        return std::unique_ptr<SleepInhibitor>(new SleepInhibitor(FileDescriptor()));
    }
    // The reply owns the descriptor it carries: keep a copy of our own.
    return std::unique_ptr<SleepInhibitor>(new SleepInhibitor(FileDescriptor(::fcntl(descriptor, F_DUPFD_CLOEXEC, 3))));
}

}
