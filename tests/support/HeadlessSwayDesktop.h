#pragma once

#include "tests/support/PrivatePipeWire.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace kestrovane::test {

// A Wayland desktop of the test's own in the private PipeWire session: sway on its headless backend with
// the pixman renderer (no GPU), run in a user namespace because it refuses to run as root, and, where
// asked, the desktop portal with its wlroots backend, whose output chooser is off so that a cast needs no
// one to pick an output. Where asked, sway runs XWayland from the start for X11 clients, every one of
// their windows floating, unframed, in the middle of the output (sway places floating windows there
// whatever the client asks), rather than tiled to the output's size; XWayland
// refuses a socket folder of another user's, so the compositor gets a private /tmp/.X11-unix in a
// mount namespace of its own, and clients outside reach the server through its abstract socket.
// Everything stops with the object.
class HeadlessSwayDesktop {
public:
    static constexpr const char* outputName = "HEADLESS-1";
    static constexpr int width = 640;
    static constexpr int height = 480;

    struct Options {
        int width = HeadlessSwayDesktop::width;
        int height = HeadlessSwayDesktop::height;
        bool xwayland = false;
        bool portal = true;
        // Two clients that animate all the time, so that a screen cast keeps sending pictures: a Wayland
        // one (weston-presentation-shm) in the output's top left corner and, with XWayland, an X one (ico) in its
        // bottom right corner (animatedClientAreas), floating above the background. They end with the
        // compositor.
        bool animatedClients = false;
        // A library the portal's wlroots backend, and no other process, is started with preloaded
        // (WlrPortalSharedMemoryPreload, for a cast without a GPU); none when empty.
        std::filesystem::path portalBackendPreload;
    };

    // Where a window is on the output, in its pixels.
    struct Area {
        int x;
        int y;
        int width;
        int height;
    };
    // Where the animated clients' windows are on an output of that size: the Wayland one's, then the X one's.
    static std::pair<Area, Area> animatedClientAreas(int outputWidth, int outputHeight);

    explicit HeadlessSwayDesktop(const PrivatePipeWire&);
    HeadlessSwayDesktop(const PrivatePipeWire&, const Options&);

    bool started() const { return m_started; }
    const std::string& failure() const { return m_failure; }
    // The compositor's socket, as an absolute path that WAYLAND_DISPLAY may name.
    const std::filesystem::path& waylandSocket() const { return m_waylandSocket; }
    // XWayland's display name (":0"), where it was asked for; empty otherwise.
    const std::string& xDisplay() const { return m_xDisplay; }
    // What the wlroots portal backend wrote to its standard error.
    std::string portalBackendLog() const;
    // Why the wlroots portal backend refused to cast, where its log says it can cast only into GPU buffers
    // and its preload (if any) could not change that because it does not know the backend's layout; nothing
    // where the backend did not refuse so or was preloaded to cast shared-memory frames.
    std::optional<std::string> castRefusalWithoutGpu() const;
    // Paints the output's background in one colour (0xRRGGBB) through sway's IPC; false when sway refused.
    bool paint(std::uint32_t rgb) const;

private:
    const PrivatePipeWire& m_session;
    std::filesystem::path m_socket;
    std::filesystem::path m_waylandSocket;
    std::string m_xDisplay;
    PrivatePipeWire::Program m_compositor;
    PrivatePipeWire::Program m_portalBackend;
    PrivatePipeWire::Program m_portal;
    bool m_started = false;
    std::string m_failure;
};

}
