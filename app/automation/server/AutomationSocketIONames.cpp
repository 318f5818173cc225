#include "app/automation/server/AutomationSocketIO.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>
#include <cstring>

namespace kestrovane::AutomationSocketIO {

std::string endpointName(DistributionConfiguration::Channel channel)
{
    return std::string(channel == DistributionConfiguration::Channel::dev ? developmentEndpointName : productionEndpointName);
}

std::string lockName(std::string_view endpointName)
{
    return std::string(endpointName) + ".lock";
}

std::string stagedName()
{
    auto text = Uuid::random().string();
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return ".a-" + text.substr(0, 12);
}

std::string quarantinePath(const std::string& endpointPath)
{
    return endpointPath + ".quarantine-" + Uuid::random().string();
}

std::optional<sockaddr_un> unixSocketAddress(const std::filesystem::path& path)
{
    const std::string& bytes = path.native();
    if (bytes.empty() || bytes.size() > maximumSocketPathLength || bytes.find('\0') != std::string::npos)
        return std::nullopt;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.data(), bytes.size());
    return address;
}

}
