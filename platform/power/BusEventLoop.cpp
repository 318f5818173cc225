#include "platform/power/BusEventLoop.h"

#include "platform/log/Log.h"

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <limits>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kestrovane {

namespace {

const Log& busEventLoopLog()
{
    static const Log instance("BusEventLoop");
    return instance;
}

// Milliseconds until the bus's next deadline (an absolute monotonic time), or −1 for none.
int pollTimeoutMilliseconds(sd_bus& bus)
{
    std::uint64_t deadline = 0;
    if (sd_bus_get_timeout(&bus, &deadline) < 0 || deadline == std::numeric_limits<std::uint64_t>::max())
        return -1;
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowMicros = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    if (deadline <= nowMicros)
        return 0;
    const std::uint64_t milliseconds = (deadline - nowMicros + 999) / 1000;
    return milliseconds > 60'000 ? 60'000 : static_cast<int>(milliseconds);
}

}

BusEventLoop::BusEventLoop(sd_bus* bus)
    : m_bus(bus)
    , m_wakeDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    m_thread = std::thread([this] { run(); });
}

BusEventLoop::~BusEventLoop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    wake();
    m_thread.join();
    sd_bus_flush_close_unref(m_bus);
    if (m_wakeDescriptor >= 0)
        ::close(m_wakeDescriptor);
}

void BusEventLoop::post(Work work)
{
    {
        std::lock_guard guard(m_lock);
        m_posted.push_back(std::move(work));
    }
    wake();
}

void BusEventLoop::wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_wakeDescriptor, &one, sizeof one);
}

void BusEventLoop::runPosted()
{
    std::vector<Work> posted;
    {
        std::lock_guard guard(m_lock);
        posted.swap(m_posted);
    }
    for (auto& work : posted)
        work(*m_bus);
}

void BusEventLoop::run()
{
    bool broken = false;
    for (;;) {
        {
            std::lock_guard guard(m_lock);
            if (m_stopping)
                return;
        }
        runPosted();
        if (!broken) {
            const int processed = sd_bus_process(m_bus, nullptr);
            if (processed > 0)
                continue;
            if (processed < 0) {
                // A closed connection delivers nothing more; the loop still answers its owner's posts and stop.
                busEventLoopLog().error("Bus connection failed: %s", { publicField("error", std::string(std::strerror(-processed))) });
                broken = true;
            }
        }
        pollfd descriptors[2] {
            { m_wakeDescriptor, POLLIN, 0 },
            { broken ? -1 : sd_bus_get_fd(m_bus), static_cast<short>(broken ? 0 : sd_bus_get_events(m_bus)), 0 },
        };
        if (::poll(descriptors, 2, broken ? -1 : pollTimeoutMilliseconds(*m_bus)) < 0 && errno != EINTR)
            return;
        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto read = ::read(m_wakeDescriptor, &count, sizeof count);
        }
    }
}

}
