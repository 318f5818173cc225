#include "tests/support/HeadlessSwayDesktop.h"

#include "tests/support/TemporaryDirectory.h"
#include "tests/support/WlrPortalStateLayout.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kestrovane::test {

namespace {

constexpr auto desktopStartPatience = std::chrono::seconds(20);
// What the portal's wlroots backend says when it can only cast into GPU buffers.
constexpr const char* screencopyRefusal = "unable to receive a valid format from wlr_screencopy";

bool waitUntil(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + desktopStartPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return true;
}

std::string hexColour(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
    return text;
}

// The animated clients, and the titles by which sway's rules find their windows (weston-simple-shm aborts
// on this compositor: "Both buffers busy at redraw()").
constexpr const char* waylandClient = "weston-presentation-shm";
constexpr const char* waylandClientTitle = "^presentation-shm";
constexpr const char* xClientTitle = "^Ico";
// ico draws as fast as it can, which took a core for it and one for XWayland: ten pictures a second move it.
constexpr const char* xClientPause = "0.1";
// weston-presentation-shm's window is of one size.
constexpr int waylandClientSize = 250;
constexpr int xClientSize = 160;
constexpr int clientMargin = 16;

}

std::pair<HeadlessSwayDesktop::Area, HeadlessSwayDesktop::Area> HeadlessSwayDesktop::animatedClientAreas(int outputWidth, int outputHeight)
{
    return { { clientMargin, clientMargin, waylandClientSize, waylandClientSize },
        { outputWidth - clientMargin - xClientSize, outputHeight - clientMargin - xClientSize, xClientSize, xClientSize } };
}

HeadlessSwayDesktop::HeadlessSwayDesktop(const PrivatePipeWire& session)
    : HeadlessSwayDesktop(session, Options {})
{
}

HeadlessSwayDesktop::HeadlessSwayDesktop(const PrivatePipeWire& session, const Options& options)
    : m_session(session)
{
    const auto runtime = session.runtimeFolder();
    const auto displayFile = runtime / "xwayland-display";
    std::string configuration = std::string("output ") + outputName + " resolution " + std::to_string(options.width) + "x"
        + std::to_string(options.height) + " bg #202020 solid_color\n";
    if (options.xwayland) {
        // sway tiles and frames windows unless told otherwise; the children it starts carry XWayland's DISPLAY.
        configuration += "xwayland force\ndefault_border none\ndefault_floating_border none\nfor_window [shell=\"xwayland\"] floating enable\n"
                         "exec sh -c 'echo \"$DISPLAY\" > "
            + displayFile.string() + "'\n";
    }
    if (options.animatedClients) {
        const auto [wayland, x] = animatedClientAreas(options.width, options.height);
        const auto place = [](const Area& area) { return "floating enable, move position " + std::to_string(area.x) + " " + std::to_string(area.y); };
        configuration += "for_window [title=\"" + std::string(waylandClientTitle) + "\"] " + place(wayland) + "\nexec " + waylandClient + "\n";
        if (options.xwayland) {
            configuration += "for_window [title=\"" + std::string(xClientTitle) + "\"] " + place(x) + "\nexec ico -geometry " + std::to_string(x.width)
                + "x" + std::to_string(x.height) + " -sleep " + xClientPause + "\n";
        }
    }
    writeFile(runtime / "sway.conf", configuration);
    std::filesystem::create_directories(runtime / "config" / "xdg-desktop-portal-wlr");
    writeFile(runtime / "config" / "xdg-desktop-portal-wlr" / "config",
        std::string("[screencast]\nchooser_type=none\noutput_name=") + outputName + "\n");
    const std::vector<std::string> compositorEnvironment { "WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
        "XDG_CURRENT_DESKTOP=sway" };
    const auto swayConfiguration = (runtime / "sway.conf").string();
    // sway takes the first free "wayland-N" of the runtime folder, which is found below.
    if (options.xwayland) {
        // The namespace's capabilities are kept so that the mount can be made as the mapped user; a machine
        // that never ran an X server has no folder to mount on yet.
        m_compositor = session.spawn({ "unshare", "--user", "--map-user=1000", "--map-group=1000", "--mount", "--keep-caps", "sh", "-c",
                                         "mkdir -p -m 1777 /tmp/.X11-unix && mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec sway -c \"$0\"",
                                         swayConfiguration },
            compositorEnvironment, runtime / "sway.log");
    } else {
        m_compositor = session.spawn({ "unshare", "--user", "--map-user=1000", "--map-group=1000", "sway", "-c", swayConfiguration },
            compositorEnvironment, runtime / "sway.log");
    }
    std::string display;
    const bool up = m_compositor.started() && waitUntil([&] {
        for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
            const auto name = entry.path().filename().string();
            if (name.starts_with("wayland-") && !name.ends_with(".lock"))
                display = name;
            if (name.starts_with("sway-ipc."))
                m_socket = entry.path();
        }
        return !display.empty() && !m_socket.empty();
    });
    if (!up) {
        m_failure = "sway did not start: " + readFile(runtime / "sway.log");
        return;
    }
    m_waylandSocket = runtime / display;
    if (options.xwayland) {
        // The display is named once XWayland listens; a client's first request tells that it answers.
        const bool answers = waitUntil([&] {
            std::error_code missing;
            if (std::filesystem::file_size(displayFile, missing) < 3 || missing)
                return false;
            m_xDisplay = readFile(displayFile);
            m_xDisplay.erase(m_xDisplay.find_last_not_of("\n") + 1);
            auto query = session.spawn({ "xdotool", "getdisplaygeometry" }, { "DISPLAY=" + m_xDisplay });
            return query.started() && query.waitForExit() == 0;
        });
        if (!answers) {
            m_failure = "XWayland did not come up: " + readFile(runtime / "sway.log");
            return;
        }
    }
    if (!options.portal) {
        m_started = true;
        return;
    }
    const std::vector<std::string> desktop { "WAYLAND_DISPLAY=" + display, "XDG_CURRENT_DESKTOP=sway", "XDG_SESSION_TYPE=wayland",
        "SWAYSOCK=" + m_socket.string() };
    auto backendEnvironment = desktop;
    if (!options.portalBackendPreload.empty())
        backendEnvironment.push_back("LD_PRELOAD=" + options.portalBackendPreload.string());
    m_portalBackend = session.spawn({ "/usr/libexec/xdg-desktop-portal-wlr", "-l", "DEBUG" }, backendEnvironment, runtime / "xdpw.log");
    // The portal looks for its backends once, as it starts, and nothing on this bus starts them on demand.
    const bool backendListed = m_portalBackend.started() && waitUntil([&] {
        auto query = session.spawn({ "busctl", "--address=" + session.busAddress(), "status", "org.freedesktop.impl.portal.desktop.wlr" });
        return query.started() && query.waitForExit() == 0;
    });
    if (!backendListed) {
        m_failure = "xdg-desktop-portal-wlr did not come up: " + readFile(runtime / "xdpw.log");
        return;
    }
    m_portal = session.spawn({ "/usr/libexec/xdg-desktop-portal" }, desktop, runtime / "xdp.log");
    if (!m_portalBackend.started() || !m_portal.started()) {
        m_failure = "the desktop portal could not be started";
        return;
    }
    m_started = true;
}

std::string HeadlessSwayDesktop::portalBackendLog() const
{
    return readFile(m_session.runtimeFolder() / "xdpw.log");
}

std::optional<std::string> HeadlessSwayDesktop::castRefusalWithoutGpu() const
{
    const auto log = portalBackendLog();
    if (log.find(screencopyRefusal) == std::string::npos || log.find(WlrPortalStateLayout::armedNotice) != std::string::npos)
        return std::nullopt;
    std::string reason = std::string("xdg-desktop-portal-wlr cannot cast on this compositor without a GPU (\"") + screencopyRefusal + "\")";
    if (const auto unknown = log.find(WlrPortalStateLayout::unknownLayoutNotice); unknown != std::string::npos)
        reason += ", and the test preload that makes version 0.7.0 cast shared-memory frames does not know this build's layout: "
            + log.substr(unknown, log.find('\n', unknown) - unknown);
    return reason;
}

bool HeadlessSwayDesktop::paint(std::uint32_t rgb) const
{
    auto command = m_session.spawn({ "swaymsg", "-s", m_socket.string(), "output", outputName, "bg", hexColour(rgb), "solid_color" });
    return command.started() && command.waitForExit() == 0;
}

}
