#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kestrovane {

// Removals of video4linux nodes as udev announces them, on a thread of the monitor's own; the handler
// gets the sysfs path of each removed node. Without udev's events (no daemon, no permission) nothing
// is announced, and a failing read finds the removal itself.
class VideoCaptureDeviceMonitor {
public:
    using Handler = std::function<void(const std::string& sysfsPath)>;

    explicit VideoCaptureDeviceMonitor(Handler);
    // Stops the thread; no handler runs after.
    ~VideoCaptureDeviceMonitor();
    VideoCaptureDeviceMonitor(const VideoCaptureDeviceMonitor&) = delete;
    VideoCaptureDeviceMonitor& operator=(const VideoCaptureDeviceMonitor&) = delete;

    bool isWatching() const;

    struct Loop;

private:
    std::unique_ptr<Loop> m_loop;
};

}
