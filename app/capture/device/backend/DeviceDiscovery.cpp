#include "app/capture/device/backend/DeviceDiscovery.h"

#include "app/capture/device/backend/VideoCaptureDeviceBackend.h"

#include <algorithm>
#include <utility>

namespace kestrovane {

DeviceDiscovery::DeviceDiscovery(std::unique_ptr<DeviceCaptureBackend> backend)
    : m_backend(std::move(backend))
{
}

DeviceDiscovery::~DeviceDiscovery() = default;

DeviceDiscovery& DeviceDiscovery::shared()
{
    static DeviceDiscovery discovery(std::make_unique<VideoCaptureDeviceBackend>());
    return discovery;
}

void DeviceDiscovery::prepare()
{
    auto devices = m_backend->enumerateDevices();
    bool startMonitor = false;
    {
        std::scoped_lock lock(m_lock);
        m_devices = std::move(devices);
        startMonitor = !std::exchange(m_monitorStarted, true);
    }
    if (startMonitor)
        m_backend->startRemovalMonitor([this](const std::string& uniqueID) { notifyRemoval(uniqueID); });
}

std::vector<DeviceInfo> DeviceDiscovery::devices() const
{
    std::scoped_lock lock(m_lock);
    std::vector<DeviceInfo> infos;
    infos.reserve(m_devices.size());
    for (const auto& device : m_devices)
        infos.push_back(device.info);
    return infos;
}

std::optional<EnumeratedDevice> DeviceDiscovery::resolve(const std::string& uniqueID)
{
    auto find = [&](const std::vector<EnumeratedDevice>& devices) -> std::optional<EnumeratedDevice> {
        auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& device) { return device.info.uniqueID == uniqueID; });
        return found == devices.end() ? std::nullopt : std::optional(*found);
    };
    {
        std::scoped_lock lock(m_lock);
        if (auto device = find(m_devices))
            return device;
    }
    auto fresh = m_backend->enumerateDevices();
    auto device = find(fresh);
    std::scoped_lock lock(m_lock);
    m_devices = std::move(fresh);
    return device;
}

std::uint64_t DeviceDiscovery::addRemovalObserver(RemovalObserver observer)
{
    std::scoped_lock lock(m_lock);
    std::uint64_t token = m_nextToken++;
    m_observers.emplace(token, std::move(observer));
    return token;
}

void DeviceDiscovery::removeRemovalObserver(std::uint64_t token)
{
    std::unique_lock lock(m_lock);
    m_observers.erase(token);
    auto self = std::this_thread::get_id();
    m_callEnded.wait(lock, [&] {
        return std::none_of(m_calls.begin(), m_calls.end(), [&](const Call& call) { return call.token == token && call.thread != self; });
    });
}

void DeviceDiscovery::notifyRemoval(const std::string& uniqueID)
{
    std::vector<std::pair<std::uint64_t, RemovalObserver>> observers;
    {
        std::scoped_lock lock(m_lock);
        observers.assign(m_observers.begin(), m_observers.end());
    }
    auto self = std::this_thread::get_id();
    for (const auto& [token, observer] : observers) {
        {
            std::scoped_lock lock(m_lock);
            // Removed since the copy: its owner may be gone.
            if (!m_observers.contains(token))
                continue;
            m_calls.push_back({ token, self });
        }
        observer(uniqueID);
        {
            std::scoped_lock lock(m_lock);
            auto call = std::find_if(m_calls.begin(), m_calls.end(), [&](const Call& each) { return each.token == token && each.thread == self; });
            m_calls.erase(call);
        }
        m_callEnded.notify_all();
    }
}

}
