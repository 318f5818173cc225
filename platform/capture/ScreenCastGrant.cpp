#include "platform/capture/ScreenCastGrant.h"

#include "platform/capture/CaptureStreamError.h"

namespace kestrovane {

bool ScreenCastGrant::isOffered(const std::optional<std::string>& busAddress)
{
    try {
        DesktopPortalBus bus(busAddress);
        return bus.uintProperty(ScreenCastSession::interfaceName, "AvailableSourceTypes").has_value();
    } catch (const CaptureStreamError&) {
        // No session bus: nothing on it offers anything.
        return false;
    }
}

void ScreenCastGrant::ask(ScreenCastRequest request, const ScreenCastGrantStore& grants)
{
    // The answer is all that is wanted: no PipeWire connection, and the session closes as it goes.
    request.opensRemote = false;
    const ScreenCastSession session(request, grants);
}

}
