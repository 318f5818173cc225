#include "platform/capture/CaptureStreamError.h"
#include "platform/capture/PipeWireFrameStream.h"
#include "platform/capture/ScreenCastSession.h"
#include "tests/support/EnvironmentPath.h"
#include "tests/support/HeadlessSwayDesktop.h"
#include "tests/support/PrivatePipeWire.h"
#include "tests/support/PrivateSoundServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace waylandJourneyTests {

using namespace kestrovane;

namespace {

bool installed(const char* program)
{
    return std::filesystem::exists(program);
}

}

// A Wayland desktop's screen cast from end to end: a real compositor, the real desktop portal with its
// wlroots backend, our portal client and our PipeWire consumer, and the picture the compositor shows.
TEST(WaylandJourney, ARealCompositorsScreenCastReachesThePicturesThroughThePortal)
{
    for (const char* program : { "/usr/bin/sway", "/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-wlr", "/usr/bin/pipewire" }) {
        if (installed(program))
            continue;
        if (test::runningInCI())
            FAIL() << program << " is not installed; scripts/install-deps installs it.";
        GTEST_SKIP() << program << " is not installed.";
    }
    test::PrivatePipeWire session;
    ASSERT_TRUE(session.started()) << session.failure();
    // The backend casts this compositor, which renders without a GPU, through the test's preload.
    test::HeadlessSwayDesktop desktop(session, { .portalBackendPreload = test::environmentPath("KV_WLR_PORTAL_PRELOAD") });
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

    // Frames come only when the screen changes: the desktop changes colour while the cast starts.
    std::atomic<bool> painting = true;
    std::thread painter([&] {
        for (int step = 0; painting; ++step) {
            desktop.paint(step % 2 ? 0x1133DD : 0x1133DC);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    struct StopPainting {
        std::atomic<bool>& painting;
        std::thread& painter;
        ~StopPainting()
        {
            painting = false;
            painter.join();
        }
    } stopPainting { painting, painter };

    std::optional<ScreenCastSession> cast;
    try {
        cast.emplace(ScreenCastRequest { .sourceType = ScreenCastSourceType::monitor, .busAddress = session.busAddress() }, ScreenCastGrantStore {});
    } catch (const CaptureStreamError& error) {
        if (const auto refusal = desktop.castRefusalWithoutGpu())
            GTEST_SKIP() << *refusal << "; the portal answered: " << error.message();
        FAIL() << error.message() << "\n" << desktop.portalBackendLog();
    }
    std::mutex lock;
    std::shared_ptr<BgraFrame> picture;
    PipeWireFrameStream frames(cast->takeRemote(), { .nodeID = cast->nodeID() },
        { .frame =
                [&](PipeWireFrame frame) {
                    std::lock_guard guard(lock);
                    if (frame.picture)
                        picture = frame.picture;
                },
            .ended = {} });
    ASSERT_TRUE(frames.waitForFirstPicture(std::chrono::seconds(20)));
    std::lock_guard guard(lock);
    ASSERT_EQ(picture->width, test::HeadlessSwayDesktop::width);
    ASSERT_EQ(picture->height, test::HeadlessSwayDesktop::height);
    const std::uint8_t* centre = picture->row(picture->height / 2) + static_cast<std::size_t>(picture->width / 2) * 4;
    EXPECT_EQ(centre[2], 0x11);
    EXPECT_EQ(centre[1], 0x33);
    EXPECT_GE(centre[0], 0xDC);
}

}
