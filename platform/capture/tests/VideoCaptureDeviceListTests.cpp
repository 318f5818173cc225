#include "platform/capture/VideoCaptureDeviceList.h"

#include <gtest/gtest.h>

#include <linux/videodev2.h>

#include <unistd.h>

#include <cerrno>

namespace kestrovane::videoCaptureDeviceListTests {
namespace {

using Intervals = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

VideoCaptureFormatOffer offer(std::uint32_t format, std::vector<VideoCaptureSizeOffer> sizes)
{
    return { format, std::move(sizes) };
}

constexpr std::uint32_t capture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
constexpr std::uint32_t withDeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;

// Answers recorded from real nodes: udev's properties, QUERYCAP and the format enumerations.
TEST(VideoCaptureDeviceList, DescribesRecordedNodes)
{
    const std::string camera = "pci-0000:00:14.0-usb-0:1:1.0";
    struct Case {
        const char* name;
        VideoCaptureNodeFacts facts;
        std::optional<VideoCaptureNode> expected;
    };
    std::vector<Case> cases {
        { "UVC camera", { "/dev/video0", "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/video4linux/video0", 0, camera, "Integrated_Camera", "0", true,
                            "Integrated Camera: Integrated C", withDeviceCaps, capture,
                            { offer(V4L2_PIX_FMT_MJPEG, { { 1280, 720, Intervals { { 1, 30 } } } }),
                                offer(V4L2_PIX_FMT_YUYV, { { 640, 480, Intervals { { 1, 30 } } }, { 1280, 720, Intervals { { 1, 10 } } } }) } },
            VideoCaptureNode { camera + "-video-index0", "Integrated Camera: Integrated C", "/dev/video0",
                "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0/video4linux/video0", VideoCaptureMode { "mjpeg", 1280, 720, "30/1" } } },
        { "UVC camera's metadata node", { "/dev/video1", "/sys/x/video1", 1, camera, "Integrated_Camera", "1", true, "Integrated Camera: Integrated C",
                                            withDeviceCaps, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, {} },
            std::nullopt },
        { "USB HDMI card: 1080p motion JPEG at 60 beats raw 1080p at 5",
            { "/dev/video2", "/sys/y/video2", 2, "pci-0000:00:14.0-usb-0:2:1.0", "USB_Video", "0", true, "USB Video: USB Video", withDeviceCaps, capture,
                { offer(V4L2_PIX_FMT_YUYV, { { 1920, 1080, Intervals { { 1, 5 } } }, { 1280, 720, Intervals { { 1, 10 } } } }),
                    offer(V4L2_PIX_FMT_MJPEG, { { 1920, 1080, Intervals { { 1, 60 }, { 1, 30 } } }, { 3840, 2160, Intervals { { 1, 15 } } } }) } },
            VideoCaptureNode { "pci-0000:00:14.0-usb-0:2:1.0-video-index0", "USB Video: USB Video", "/dev/video2", "/sys/y/video2",
                VideoCaptureMode { "mjpeg", 1920, 1080, "60/1" } } },
        { "loopback before its producer streams", { "/dev/video10", "/sys/devices/virtual/video4linux/video10", 10, std::nullopt, std::nullopt, "0", true,
                                                      "Phone Cam", V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS,
                                                      V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING, {} },
            std::nullopt },
        { "loopback while its producer streams, without ID_PATH",
            { "/dev/video10", "/sys/devices/virtual/video4linux/video10", 10, std::nullopt, std::nullopt, "0", true, "Phone Cam",
                V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS, capture, { offer(V4L2_PIX_FMT_YUYV, { { 1280, 720, {} } }) } },
            VideoCaptureNode { "/sys/devices/virtual/video4linux/video10", "Phone Cam", "/dev/video10", "/sys/devices/virtual/video4linux/video10",
                VideoCaptureMode { "yuyv422", 1280, 720, std::nullopt } } },
        { "invalid UTF-8 in the card name", { "/dev/video3", "/sys/z/video3", 3, "usb-1", std::nullopt, "0", true, "Caf\xE9 \xF0\x9F Cam", capture, 0,
                                                { offer(V4L2_PIX_FMT_NV12, { { 640, 480, Intervals { { 1001, 30000 } } } }) } },
            VideoCaptureNode { "usb-1-video-index0", "Caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD Cam", "/dev/video3", "/sys/z/video3",
                VideoCaptureMode { "nv12", 640, 480, "30000/1001" } } },
        { "no card name: udev's product", { "/dev/video4", "/sys/w/video4", 4, "usb-2", "USB3_Capture", "0", true, "", capture, 0,
                                              { offer(V4L2_PIX_FMT_H264, { { 1920, 1080, Intervals { { 1, 30 } } } }) } },
            VideoCaptureNode { "usb-2-video-index0", "USB3_Capture", "/dev/video4", "/sys/w/video4", std::nullopt } },
        { "a node that would not open", { "/dev/video5", "/sys/v/video5", 5, "usb-3", "Locked", "0", false }, std::nullopt },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto described = VideoCaptureDeviceList::describe(each.facts);
        ASSERT_EQ(described.has_value(), each.expected.has_value());
        if (!described)
            continue;
        EXPECT_EQ(described->uniqueID, each.expected->uniqueID);
        EXPECT_EQ(described->name, each.expected->name);
        EXPECT_EQ(described->nodePath, each.expected->nodePath);
        EXPECT_EQ(described->sysfsPath, each.expected->sysfsPath);
        EXPECT_EQ(described->mode, each.expected->mode);
    }
}

TEST(VideoCaptureDeviceList, ChoosesTheMode)
{
    struct Case {
        const char* name;
        std::vector<VideoCaptureFormatOffer> formats;
        std::optional<VideoCaptureMode> expected;
    };
    std::vector<Case> cases {
        { "raw before motion JPEG on a tie",
            { offer(V4L2_PIX_FMT_MJPEG, { { 1280, 720, Intervals { { 1, 30 } } } }), offer(V4L2_PIX_FMT_YUYV, { { 1280, 720, Intervals { { 1, 30 } } } }) },
            VideoCaptureMode { "yuyv422", 1280, 720, "30/1" } },
        { "nothing at 30: the best rate wins over the size",
            { offer(V4L2_PIX_FMT_MJPEG, { { 1920, 1080, Intervals { { 1, 5 } } } }), offer(V4L2_PIX_FMT_YUYV, { { 640, 480, Intervals { { 1, 15 } } } }) },
            VideoCaptureMode { "yuyv422", 640, 480, "15/1" } },
        { "the highest rate up to 60", { offer(V4L2_PIX_FMT_MJPEG, { { 1920, 1080, Intervals { { 1, 30 }, { 1, 120 }, { 1, 60 } } } }) },
            VideoCaptureMode { "mjpeg", 1920, 1080, "60/1" } },
        { "sizes of zero or past the limit are skipped",
            { offer(V4L2_PIX_FMT_YUYV, { { 0, 0, {} }, { 65536, 65536, {} }, { 16384, 16384, {} }, { 320, 240, {} } }) },
            VideoCaptureMode { "yuyv422", 320, 240, std::nullopt } },
        { "only formats whose frames depend on others", { offer(V4L2_PIX_FMT_H264, { { 1920, 1080, Intervals { { 1, 60 } } } }) }, std::nullopt },
        { "nothing offered", {}, std::nullopt },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(VideoCaptureDeviceList::chooseMode(each.formats), each.expected);
    }
}

TEST(VideoCaptureDeviceList, CameraAccessIsDeniedOnlyWhenEveryNodeRefuses)
{
    auto node = [](bool opened, int openError) {
        VideoCaptureNodeFacts facts;
        facts.opened = opened;
        facts.openError = openError;
        return facts;
    };
    struct Case {
        const char* name;
        std::vector<VideoCaptureNodeFacts> nodes;
        bool refused;
    };
    std::vector<Case> cases {
        { "no node", {}, false },
        { "every node refuses", { node(false, EACCES), node(false, EPERM) }, true },
        { "one node opens", { node(false, EACCES), node(true, 0) }, false },
        { "a busy node is no refusal", { node(false, EACCES), node(false, EBUSY) }, false },
        { "a vanished node is no refusal", { node(false, ENOENT) }, false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(VideoCaptureDeviceList::everyNodeRefusesAccess(each.nodes), each.refused);
    }
}

// No video4linux module is loaded on the build machines; the enumeration must answer regardless.
TEST(VideoCaptureDeviceList, EnumeratesTheSystemWithoutFailing)
{
    for (const auto& node : VideoCaptureDeviceList::enumerate()) {
        EXPECT_FALSE(node.uniqueID.empty());
        EXPECT_EQ(node.nodePath.rfind("/dev/", 0), 0u);
    }
    EXPECT_TRUE(VideoCaptureDeviceList::deviceIsGone("/sys/devices/virtual/video4linux/no-such-node"));
    EXPECT_FALSE(VideoCaptureDeviceList::deviceIsGone("/sys/devices"));
}

}
}
