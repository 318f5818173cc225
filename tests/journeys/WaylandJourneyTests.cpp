#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/PipeWireFrameStream.h"
#include "platform/capture/ScreenCastSession.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/HeadlessSwayDesktop.h"
#include "tests/support/PrivatePipeWire.h"
#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace waylandJourneyTests {

using namespace kestrovane;

namespace {

// The background the cast must show.
constexpr std::uint32_t background = 0x1133DD;

// The colour (0xRRGGBB) of a picture's pixel.
std::uint32_t colourAt(const BgraFrame& picture, int x, int y)
{
    const std::uint8_t* pixel = picture.row(y) + static_cast<std::size_t>(x) * 4;
    return std::uint32_t { pixel[2] } << 16 | std::uint32_t { pixel[1] } << 8 | pixel[0];
}

bool installed(const char* program)
{
    return std::filesystem::exists(program);
}

}

// A Wayland desktop's screen cast from end to end: a real compositor, the real desktop portal with its
// wlroots backend, our portal client and our PipeWire consumer, and the picture the compositor shows.
TEST(WaylandJourney, ARealCompositorsScreenCastReachesThePicturesThroughThePortal)
{
    for (const char* program : { "/usr/bin/sway", "/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-wlr", "/usr/bin/pipewire", "/usr/bin/weston-presentation-shm" }) {
        if (installed(program))
            continue;
        if (test::runningInCI())
            FAIL() << program << " is not installed; scripts/install-deps installs it.";
        GTEST_SKIP() << program << " is not installed.";
    }
    test::PrivatePipeWire session;
    ASSERT_TRUE(session.started()) << session.failure();
    // The backend casts this compositor, which renders without a GPU, through the test's preload.
    test::HeadlessSwayDesktop desktop(session, { .animatedClients = true, .portalBackendPreload = test::environmentPath("KV_WLR_PORTAL_PRELOAD") });
    ASSERT_TRUE(desktop.started()) << desktop.failure();

    // The portal offers sources once it found its backend on the bus; until then it offers none.
    std::optional<std::uint32_t> sourceTypes;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!sourceTypes || *sourceTypes == 0) && std::chrono::steady_clock::now() < until) {
        DesktopPortalBus bus(session.busAddress());
        sourceTypes = bus.uintProperty(ScreenCastSession::interfaceName, "AvailableSourceTypes");
        if (!sourceTypes || *sourceTypes == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(sourceTypes.has_value()) << "the desktop portal offers no screen cast";
    EXPECT_TRUE(*sourceTypes & static_cast<std::uint32_t>(ScreenCastSourceType::monitor));

    // Frames come only when the screen changes: a client in a corner animates over a background of one colour.
    ASSERT_TRUE(desktop.paint(background)) << "sway did not paint its background";

    std::optional<ScreenCastSession> cast;
    try {
        cast.emplace(ScreenCastRequest { .sourceType = ScreenCastSourceType::monitor, .busAddress = session.busAddress() }, ScreenCastGrantStore {});
    } catch (const CaptureStreamError& error) {
        if (const auto refusal = desktop.castRefusalWithoutGpu())
            GTEST_SKIP() << *refusal << "; the portal answered: " << error.message();
        FAIL() << error.message() << "\n" << desktop.portalBackendLog();
    }
    std::mutex lock;
    std::condition_variable arrived;
    std::shared_ptr<BgraFrame> picture;
    PipeWireFrameStream frames(cast->takeRemote(), { .nodeID = cast->nodeID() },
        { .frame =
                [&](PipeWireFrame frame) {
                    std::lock_guard guard(lock);
                    if (frame.picture)
                        picture = frame.picture;
                    arrived.notify_all();
                },
            .ended = {} });
    ASSERT_TRUE(frames.waitForFirstPicture(std::chrono::seconds(20)));
    std::unique_lock guard(lock);
    ASSERT_EQ(picture->width, test::HeadlessSwayDesktop::width);
    ASSERT_EQ(picture->height, test::HeadlessSwayDesktop::height);
    // The background shows once sway's background program drew it, which may be after the first pictures.
    const auto shown = [&] { return colourAt(*picture, picture->width / 2, picture->height / 2); };
    EXPECT_TRUE(arrived.wait_for(guard, std::chrono::seconds(20), [&] { return shown() == background; }))
        << "the middle of the cast shows " << std::hex << shown() << ", not the background " << background;
    // The client is in the picture too: the cast is the compositor's picture, not the background alone.
    const auto client = test::HeadlessSwayDesktop::animatedClientAreas(picture->width, picture->height).first;
    EXPECT_NE(colourAt(*picture, client.x + client.width / 2, client.y + client.height / 2), background) << "the Wayland client is not in the cast";
}

}
