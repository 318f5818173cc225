#include "platform/capture/ScreenCastGrant.h"

#include "platform/capture/CaptureStreamError.h"

namespace kestrovane {

std::optional<ScreenCastOffer> ScreenCastGrant::offer(const std::optional<std::string>& busAddress)
{
    try {
        DesktopPortalBus bus(busAddress);
        const auto types = bus.uintProperty(ScreenCastSession::interfaceName, "AvailableSourceTypes");
        if (!types)
            return std::nullopt;
        return ScreenCastOffer { .displays = (*types & static_cast<std::uint32_t>(ScreenCastSourceType::monitor)) != 0,
            .windows = (*types & static_cast<std::uint32_t>(ScreenCastSourceType::window)) != 0 };
    } catch (const CaptureStreamError&) {
        // No session bus: nothing on it offers anything.
        return std::nullopt;
    }
}

void ScreenCastGrant::ask(ScreenCastRequest request, const ScreenCastGrantStore& grants)
{
    // The answer is all that is wanted: no PipeWire connection, and the session closes as it goes.
    request.opensRemote = false;
    const ScreenCastSession session(request, grants);
}

std::optional<std::pair<int, int>> ScreenCastGrant::chooseWindow(ScreenCastRequest request, const ScreenCastGrantStore& grants)
{
    request.sourceType = ScreenCastSourceType::window;
    request.opensRemote = false;
    request.choosesAfresh = true;
    const ScreenCastSession session(request, grants);
    return session.stream().size;
}

}
