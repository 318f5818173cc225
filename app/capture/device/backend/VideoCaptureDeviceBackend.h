#pragma once

#include "app/capture/device/backend/DeviceCaptureBackend.h"
#include "platform/capture/VideoCaptureDeviceList.h"

#include <map>
#include <memory>
#include <mutex>

namespace kestrovane {

class VideoCaptureDeviceMonitor;

// The system's video4linux capture nodes as capture devices: each opened through libavdevice in the
// mode its enumeration chose, its removal found by udev's monitor or, failing that, by its read.
class VideoCaptureDeviceBackend final : public DeviceCaptureBackend {
public:
    VideoCaptureDeviceBackend();
    ~VideoCaptureDeviceBackend() override;

    std::vector<EnumeratedDevice> enumerateDevices() override;
    std::unique_ptr<DeviceCaptureInput> openInput(const EnumeratedDevice&) override;
    void startRemovalMonitor(std::function<void(const std::string&)>) override;

private:
    std::mutex m_lock;
    // The last enumeration's nodes by identifier: only these open, at the path found.
    std::map<std::string, VideoCaptureNode> m_nodes;
    std::unique_ptr<VideoCaptureDeviceMonitor> m_monitor;
};

}
