#include "app/automation/server/transport/AutomationSocketIO.h"
#include "platform/ipc/UnixSocketAddress.h"
#include "platform/uuid/Uuid.h"

#include <algorithm>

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
    return UnixSocketAddress::make(path.native());
}

}
