#pragma once

#include "app/capture/device/backend/DeviceCaptureBackend.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kestrovane {

// The process-wide list of capture devices over one backend: refreshed by every prepare(), with the
// removal monitor started by the first. Safe from any thread.
class DeviceDiscovery {
public:
    explicit DeviceDiscovery(std::unique_ptr<DeviceCaptureBackend>);
    ~DeviceDiscovery();
    DeviceDiscovery(const DeviceDiscovery&) = delete;
    DeviceDiscovery& operator=(const DeviceDiscovery&) = delete;

    // The application's discovery over the system's video4linux capture nodes.
    static DeviceDiscovery& shared();

    void prepare();
    // The last enumeration's devices in its order.
    std::vector<DeviceInfo> devices() const;
    // The device with exactly this identifier in the list, else in a fresh enumeration (which then
    // becomes the list); none when neither has it.
    std::optional<EnumeratedDevice> resolve(const std::string& uniqueID);

    DeviceCaptureBackend& backend() { return *m_backend; }

    // Observers of removals, called on the monitor's thread with no lock held. Removing an observer
    // waits for a call of it in progress, unless it is made from that call.
    using RemovalObserver = std::function<void(const std::string& uniqueID)>;
    std::uint64_t addRemovalObserver(RemovalObserver);
    void removeRemovalObserver(std::uint64_t token);

private:
    void notifyRemoval(const std::string& uniqueID);

    std::unique_ptr<DeviceCaptureBackend> m_backend;
    mutable std::mutex m_lock;
    std::vector<EnumeratedDevice> m_devices;
    bool m_monitorStarted = false;
    std::map<std::uint64_t, RemovalObserver> m_observers;
    std::uint64_t m_nextToken = 1;
    // Observer calls in progress, so that a removal can wait for them without a lock held meanwhile.
    struct Call {
        std::uint64_t token = 0;
        std::thread::id thread;
    };
    std::vector<Call> m_calls;
    std::condition_variable m_callEnded;
};

}
