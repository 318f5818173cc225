#include "platform/capture/PortalStillCapture.h"

#include "platform/capture/CaptureStreamError.h"
#include "tests/support/PipeWireSessionTest.h"
#include "tests/support/ScreenCastGrants.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QImage>

#include <atomic>
#include <map>
#include <thread>

namespace portalStillCaptureTests {

using namespace kestrovane;
using test::ScriptedDesktopPortal;

namespace {

class PortalStillCaptureTest : public test::PipeWireSessionTest {
protected:
    void SetUp() override
    {
        test::PipeWireSessionTest::SetUp();
        if (sessionReady())
            makeProducer(64, 48);
    }

    PortalStillCapture stills() const
    {
        return PortalStillCapture({ .busAddress = daemon.busAddress(), .content = [] { return X11ShareableContent {}; } });
    }

    // A display of the desktop's left half at a scale of one.
    static CaptureContentFilter leftDisplay()
    {
        CaptureContentFilter filter;
        filter.contentRect = { 0, 0, 40, 30 };
        return filter;
    }

    test::TemporaryDirectory folder;
};

}

TEST_F(PortalStillCaptureTest, ADisplayStillIsTheScreenshotPortalsPictureCutToTheDisplay)
{
    QImage desktop(80, 30, QImage::Format_ARGB32);
    desktop.fill(QColor(0x22, 0xAA, 0x44));
    for (int x = 40; x < 80; ++x) {
        for (int y = 0; y < 30; ++y)
            desktop.setPixel(x, y, qRgb(0xCC, 0x22, 0x11));
    }
    const auto file = folder / "Screenshot from the portal.png";
    ASSERT_TRUE(desktop.save(QString::fromStdString(file.string())));
    script.offersScreenshot = true;
    script.screenshotURI = "file://" + (folder.path() / "Screenshot%20from%20the%20portal.png").string();
    ScriptedDesktopPortal portal(daemon.busAddress(), script);
    const QImage still = stills().capture(leftDisplay(), { .width = 40, .height = 30 });
    ASSERT_EQ(still.size(), QSize(40, 30));
    EXPECT_EQ(still.pixel(0, 0), qRgb(0x22, 0xAA, 0x44));
    EXPECT_EQ(still.pixel(39, 29), qRgb(0x22, 0xAA, 0x44));
    // The portal's copy does not stay behind: the picture goes into the history.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(portal.observed().screenshots, 1);
    EXPECT_EQ(portal.observed().dialogs, 0);
}

TEST_F(PortalStillCaptureTest, WithoutAScreenshotPortalAStillIsOneFrameOfAScreenCast)
{
    struct Case {
        const char* name;
        bool offersScreenshot;
        std::uint32_t screenshotAnswer;
        CaptureContentFilter::Style style;
    };
    const std::vector<Case> cases {
        { "no Screenshot portal", false, 0, CaptureContentFilter::Style::display },
        { "a Screenshot portal that fails", true, 2, CaptureContentFilter::Style::display },
        { "a window", true, 0, CaptureContentFilter::Style::window },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto scripted = script;
        scripted.offersScreenshot = testCase.offersScreenshot;
        scripted.screenshotAnswer = testCase.screenshotAnswer;
        ScriptedDesktopPortal portal(daemon.busAddress(), scripted);
        std::atomic<bool> taken = false;
        // The compositor draws as the cast starts; the still is its first picture.
        std::thread drawing([&] {
            while (!taken) {
                producer->draw({ .rgb = 0x1133DD });
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        auto filter = leftDisplay();
        filter.style = testCase.style;
        QImage still;
        try {
            still = stills().capture(filter, { .width = 64, .height = 48 });
        } catch (const CaptureStreamError& error) {
            ADD_FAILURE() << error.message();
        }
        taken = true;
        drawing.join();
        ASSERT_EQ(still.size(), QSize(64, 48));
        EXPECT_EQ(still.pixel(10, 10), qRgb(0x11, 0x33, 0xDD));
        EXPECT_EQ(portal.observed().dialogs, 1);
        EXPECT_EQ(portal.openSessions(), 0);
    }
}

TEST_F(PortalStillCaptureTest, AWindowStillThatNamesNoWindowIsChosenInTheDialogEachTime)
{
    struct Case {
        const char* name;
        std::optional<std::uint64_t> windowID;
        int dialogs;
    };
    // The second still of each row finds the first one's window token kept.
    const std::vector<Case> cases {
        { "the desktop's choice: the dialog both times", std::nullopt, 2 },
        { "a window named: its token stands for the dialog", 77, 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::ScreenCastGrants kept;
        const ScreenCastGrantStore grants = kept.store();
        ScriptedDesktopPortal portal(daemon.busAddress(), script);
        std::atomic<bool> taken = false;
        std::thread drawing([&] {
            while (!taken) {
                producer->draw({ .rgb = 0x1133DD });
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        PortalStillCapture windowStills({ .grants = grants, .busAddress = daemon.busAddress(), .content = [] { return X11ShareableContent {}; } });
        auto filter = leftDisplay();
        filter.style = CaptureContentFilter::Style::window;
        filter.windowID = testCase.windowID;
        for (int still = 0; still < 2; ++still) {
            try {
                EXPECT_EQ(windowStills.capture(filter, {}).size(), QSize(64, 48));
            } catch (const CaptureStreamError& error) {
                ADD_FAILURE() << error.message();
            }
        }
        taken = true;
        drawing.join();
        EXPECT_EQ(portal.observed().dialogs, testCase.dialogs);
        EXPECT_TRUE(kept.tokens.contains(ScreenCastSourceType::window));
    }
}

TEST_F(PortalStillCaptureTest, ARefusedScreenshotIsADecline)
{
    script.offersScreenshot = true;
    script.screenshotAnswer = 1;
    ScriptedDesktopPortal portal(daemon.busAddress(), script);
    try {
        stills().capture(leftDisplay(), { .width = 40, .height = 30 });
        ADD_FAILURE() << "a refused screenshot gave a picture";
    } catch (const CaptureStreamError& error) {
        EXPECT_EQ(error.number(), CaptureStreamError::userDeclined);
        EXPECT_EQ(error.message(), "The screenshot was refused.");
    }
}

}
