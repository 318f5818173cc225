#include "platform/capture/ScreenCastGrant.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/PortalStillCapture.h"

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

ScreenCastAbsence ScreenCastGrant::absence(const std::optional<std::string>& busAddress)
{
    try {
        DesktopPortalBus bus(busAddress);
        if (!bus.portalAnswers())
            return ScreenCastAbsence::noPortal;
        // The Screenshot portal is there when its interface has a version, as a still asks before it calls.
        return bus.uintProperty(PortalStillCapture::screenshotInterface, "version") ? ScreenCastAbsence::noScreenCast
                                                                                     : ScreenCastAbsence::noScreenCastNorScreenshot;
    } catch (const CaptureStreamError&) {
        return ScreenCastAbsence::noPortal;
    }
}

std::optional<std::string> ScreenCastGrant::backendPackage(std::string_view currentDesktop)
{
    // The desktops whose backend is known, lower-cased: wlroots compositors share one.
    static constexpr std::pair<std::string_view, std::string_view> backends[] {
        { "sway", "xdg-desktop-portal-wlr" },
        { "wlroots", "xdg-desktop-portal-wlr" },
        { "river", "xdg-desktop-portal-wlr" },
        { "wayfire", "xdg-desktop-portal-wlr" },
        { "labwc", "xdg-desktop-portal-wlr" },
        { "gnome", "xdg-desktop-portal-gnome" },
        { "kde", "xdg-desktop-portal-kde" },
    };
    while (!currentDesktop.empty()) {
        const auto colon = currentDesktop.find(':');
        std::string name(currentDesktop.substr(0, colon));
        for (char& character : name)
            character = static_cast<char>(character >= 'A' && character <= 'Z' ? character - 'A' + 'a' : character);
        for (const auto& [desktop, package] : backends) {
            if (name == desktop)
                return std::string(package);
        }
        currentDesktop = colon == std::string_view::npos ? std::string_view() : currentDesktop.substr(colon + 1);
    }
    return std::nullopt;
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
