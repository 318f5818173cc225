#include "app/capture/device/DeviceDiscovery.h"

#include <utility>
#include <algorithm>

namespace kestrovane {

DeviceDiscovery::DeviceDiscovery(std::unique_ptr<DeviceCaptureBackend> backend)
    : m_backend(std::move(backend))
{
}

DeviceDiscovery::~DeviceDiscovery() = default;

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
    std::scoped_lock notifying(m_notifying);
    std::scoped_lock lock(m_lock);
    m_observers.erase(token);
}

void DeviceDiscovery::notifyRemoval(const std::string& uniqueID)
{
    std::scoped_lock notifying(m_notifying);
    std::vector<RemovalObserver> observers;
    {
        std::scoped_lock lock(m_lock);
        for (const auto& [token, observer] : m_observers)
            observers.push_back(observer);
    }
    for (const auto& observer : observers)
        observer(uniqueID);
}

}
