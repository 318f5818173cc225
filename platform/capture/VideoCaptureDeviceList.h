#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// How a video4linux node is asked to send: FFmpeg's names for the format and size, and the rate
// only when the node listed its rates.
struct VideoCaptureMode {
    std::string inputFormat;
    int width = 0;
    int height = 0;
    std::optional<std::string> frameRate;

    bool operator==(const VideoCaptureMode&) const = default;
};

// One size a node offers in one format, with the frame rates it lists there (none listed: empty).
struct VideoCaptureSizeOffer {
    int width = 0;
    int height = 0;
    // Frame intervals as numerator / denominator seconds.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> intervals;
};

struct VideoCaptureFormatOffer {
    // The V4L2 four-character code.
    std::uint32_t pixelFormat = 0;
    std::vector<VideoCaptureSizeOffer> sizes;
};

// What one enumeration read of a node: udev's properties and its answers to the capability and
// format queries; absent answers when the node would not open.
struct VideoCaptureNodeFacts {
    std::string nodePath;
    std::string sysfsPath;
    unsigned minor = 0;
    std::optional<std::string> idPath;
    std::optional<std::string> product;
    std::optional<std::string> index;
    bool opened = false;
    std::string card;
    std::uint32_t capabilities = 0;
    std::uint32_t deviceCaps = 0;
    std::vector<VideoCaptureFormatOffer> formats;
    // Why the node would not open: the system error number, 0 when it opened.
    int openError = 0;
};

struct VideoCaptureNode {
    std::string uniqueID;
    std::string name;
    std::string nodePath;
    std::string sysfsPath;
    std::optional<VideoCaptureMode> mode;
};

// The video4linux capture nodes of the system, asked afresh at every enumeration: a loopback node
// announces capture only while its producer streams, so udev's record of it, made once, is stale.
namespace VideoCaptureDeviceList {

// Every video4linux node as udev lists it, each opened and asked; ordered by minor number.
std::vector<VideoCaptureNodeFacts> readNodes();
// Listed (a node that opened, streams and captures video), with its identifier, name and mode.
std::optional<VideoCaptureNode> describe(const VideoCaptureNodeFacts&);
// Among formats whose frames stand alone: the largest area at 30 fps or more (else at the best rate),
// then the highest rate up to 60, raw before motion JPEG.
std::optional<VideoCaptureMode> chooseMode(const std::vector<VideoCaptureFormatOffer>&);
std::vector<VideoCaptureNode> enumerate();
// Whether this user is kept from the cameras: every node refused to open with EACCES or EPERM. Not with
// no node at all, nor when any node opened or failed for another reason (busy, gone).
bool everyNodeRefusesAccess(const std::vector<VideoCaptureNodeFacts>&);
// Whether the node's device has left sysfs.
bool deviceIsGone(const std::string& sysfsPath);

}

}
