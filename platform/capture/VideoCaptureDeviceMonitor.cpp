#include "platform/capture/VideoCaptureDeviceMonitor.h"

#include <systemd/sd-device.h>
#include <systemd/sd-event.h>

#include <sys/epoll.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace kestrovane {

struct VideoCaptureDeviceMonitor::Loop {
    Handler handler;
    sd_event* event = nullptr;
    sd_device_monitor* monitor = nullptr;
    // Written by the destructor: the loop's own thread then ends the loop, the only safe place to.
    int stopEvent = -1;
    std::thread thread;

    static int received(sd_device_monitor*, sd_device* device, void* opaque)
    {
        sd_device_action_t action {};
        const char* sysfsPath = nullptr;
        if (sd_device_get_action(device, &action) >= 0 && action == SD_DEVICE_REMOVE && sd_device_get_syspath(device, &sysfsPath) >= 0)
            static_cast<Loop*>(opaque)->handler(sysfsPath);
        return 0;
    }

    static int stopRequested(sd_event_source* source, int, std::uint32_t, void*)
    {
        return sd_event_exit(sd_event_source_get_event(source), 0);
    }

    bool start()
    {
        stopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (stopEvent < 0 || sd_event_new(&event) < 0 || sd_device_monitor_new(&monitor) < 0)
            return false;
        if (sd_event_add_io(event, nullptr, stopEvent, EPOLLIN, &Loop::stopRequested, nullptr) < 0)
            return false;
        if (sd_device_monitor_filter_add_match_subsystem_devtype(monitor, "video4linux", nullptr) < 0
            || sd_device_monitor_attach_event(monitor, event) < 0 || sd_device_monitor_start(monitor, &Loop::received, this) < 0)
            return false;
        thread = std::thread([this] { sd_event_loop(event); });
        return true;
    }

    ~Loop()
    {
        if (thread.joinable()) {
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(stopEvent, &one, sizeof one);
            thread.join();
        }
        if (monitor)
            sd_device_monitor_unref(monitor);
        if (event)
            sd_event_unref(event);
        if (stopEvent >= 0)
            ::close(stopEvent);
    }
};

VideoCaptureDeviceMonitor::VideoCaptureDeviceMonitor(Handler handler)
    : m_loop(std::make_unique<Loop>())
{
    m_loop->handler = std::move(handler);
    // Without udev's events the monitor stays idle; the loop's thread starts only once it is set up.
    m_loop->start();
}

VideoCaptureDeviceMonitor::~VideoCaptureDeviceMonitor() = default;

bool VideoCaptureDeviceMonitor::isWatching() const
{
    return m_loop->thread.joinable();
}

}
