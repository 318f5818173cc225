#include "platform/capture/VideoCaptureDeviceList.h"

#include <linux/videodev2.h>
#include <systemd/sd-device.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>

namespace kestrovane::VideoCaptureDeviceList {

namespace videoCaptureDeviceList {

constexpr int maximumSide = 16384;

// Sizes FFmpeg's image checks accept: a side at most maximumSide and (w + 128) × (h + 128) under a
// quarter of INT_MAX / 2.
bool sizeIsUsable(int width, int height)
{
    if (width <= 0 || height <= 0 || width > maximumSide || height > maximumSide)
        return false;
    return static_cast<std::int64_t>(width + 128) * (height + 128) < std::numeric_limits<int>::max() / 8;
}

// The raw formats libswscale converts, by FFmpeg's name; motion JPEG apart.
const std::map<std::uint32_t, const char*>& rawFormats()
{
    static const std::map<std::uint32_t, const char*> formats {
        { V4L2_PIX_FMT_YUYV, "yuyv422" }, { V4L2_PIX_FMT_UYVY, "uyvy422" }, { V4L2_PIX_FMT_NV12, "nv12" },
        { V4L2_PIX_FMT_NV21, "nv21" }, { V4L2_PIX_FMT_YUV420, "yuv420p" }, { V4L2_PIX_FMT_RGB24, "rgb24" },
        { V4L2_PIX_FMT_BGR24, "bgr24" }, { V4L2_PIX_FMT_GREY, "gray" }, { V4L2_PIX_FMT_YUV422P, "yuv422p" },
    };
    return formats;
}

int retryingIoctl(int descriptor, unsigned long request, void* argument)
{
    int result;
    do
        result = ::ioctl(descriptor, request, argument);
    while (result < 0 && errno == EINTR);
    return result;
}

std::string fourCharacterText(const char* bytes, std::size_t size)
{
    return std::string(bytes, strnlen(bytes, size));
}

// Invalid UTF-8 sequences become U+FFFD, so names are always valid text.
std::string validUtf8(const std::string& text)
{
    std::string valid;
    for (std::size_t at = 0; at < text.size();) {
        auto byte = static_cast<unsigned char>(text[at]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        bool whole = length > 0 && at + length <= text.size();
        for (std::size_t next = 1; whole && next < length; ++next)
            whole = (static_cast<unsigned char>(text[at + next]) >> 6) == 0x2;
        if (whole && length == 2 && byte < 0xC2)
            whole = false;
        if (whole && length == 3) {
            auto second = static_cast<unsigned char>(text[at + 1]);
            whole = !(byte == 0xE0 && second < 0xA0) && !(byte == 0xED && second >= 0xA0);
        }
        if (whole && length == 4) {
            auto second = static_cast<unsigned char>(text[at + 1]);
            whole = byte <= 0xF4 && !(byte == 0xF0 && second < 0x90) && !(byte == 0xF4 && second >= 0x90);
        }
        if (whole) {
            valid.append(text, at, length);
            at += length;
        } else {
            valid += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return valid;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> readIntervals(int descriptor, std::uint32_t pixelFormat, int width, int height)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> intervals;
    v4l2_frmivalenum interval {};
    interval.pixel_format = pixelFormat;
    interval.width = static_cast<std::uint32_t>(width);
    interval.height = static_cast<std::uint32_t>(height);
    for (interval.index = 0; retryingIoctl(descriptor, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            intervals.emplace_back(interval.discrete.numerator, interval.discrete.denominator);
        } else {
            // A range offers its shortest interval.
            intervals.emplace_back(interval.stepwise.min.numerator, interval.stepwise.min.denominator);
            break;
        }
    }
    return intervals;
}

std::vector<VideoCaptureFormatOffer> readFormats(int descriptor)
{
    std::vector<VideoCaptureFormatOffer> formats;
    v4l2_fmtdesc description {};
    description.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (description.index = 0; retryingIoctl(descriptor, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
        VideoCaptureFormatOffer offer { description.pixelformat, {} };
        v4l2_frmsizeenum size {};
        size.pixel_format = description.pixelformat;
        for (size.index = 0; retryingIoctl(descriptor, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
            // A size range counts as its largest size.
            bool discrete = size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
            int width = static_cast<int>(discrete ? size.discrete.width : size.stepwise.max_width);
            int height = static_cast<int>(discrete ? size.discrete.height : size.stepwise.max_height);
            offer.sizes.push_back({ width, height, readIntervals(descriptor, description.pixelformat, width, height) });
            if (!discrete)
                break;
        }
        formats.push_back(std::move(offer));
    }
    return formats;
}

void readNodeAnswers(VideoCaptureNodeFacts& facts)
{
    int descriptor = ::open(facts.nodePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        facts.openError = errno;
        return;
    }
    v4l2_capability capability {};
    if (retryingIoctl(descriptor, VIDIOC_QUERYCAP, &capability) == 0) {
        facts.opened = true;
        facts.card = fourCharacterText(reinterpret_cast<const char*>(capability.card), sizeof capability.card);
        facts.capabilities = capability.capabilities;
        facts.deviceCaps = capability.device_caps;
        facts.formats = readFormats(descriptor);
    }
    ::close(descriptor);
}

std::optional<std::string> property(sd_device* device, const char* name)
{
    const char* value = nullptr;
    if (sd_device_get_property_value(device, name, &value) < 0 || !value)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::string> attribute(sd_device* device, const char* name)
{
    const char* value = nullptr;
    if (sd_device_get_sysattr_value(device, name, &value) < 0 || !value)
        return std::nullopt;
    std::string text(value);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

struct Candidate {
    std::string format;
    bool isRaw = false;
    int width = 0;
    int height = 0;
    double rate = 30;
    std::optional<std::string> rateText;
};

// The highest rate up to 60 a size offers (none listed: 30); past 60, the lowest above it.
Candidate candidateFor(const std::string& format, bool isRaw, const VideoCaptureSizeOffer& size)
{
    Candidate candidate { format, isRaw, size.width, size.height };
    if (size.intervals.empty())
        return candidate;
    std::optional<std::pair<double, std::pair<std::uint32_t, std::uint32_t>>> best;
    for (auto [numerator, denominator] : size.intervals) {
        if (numerator == 0 || denominator == 0)
            continue;
        double rate = static_cast<double>(denominator) / numerator;
        bool better = !best || (rate <= 60 ? (best->first > 60 || rate > best->first) : (best->first > 60 && rate < best->first));
        if (better)
            best = { rate, { numerator, denominator } };
    }
    if (!best)
        return candidate;
    candidate.rate = best->first;
    candidate.rateText = std::to_string(best->second.second) + "/" + std::to_string(best->second.first);
    return candidate;
}

}

using namespace videoCaptureDeviceList;

std::optional<VideoCaptureMode> chooseMode(const std::vector<VideoCaptureFormatOffer>& formats)
{
    std::vector<Candidate> candidates;
    for (const auto& format : formats) {
        bool isMotionJpeg = format.pixelFormat == V4L2_PIX_FMT_MJPEG || format.pixelFormat == V4L2_PIX_FMT_JPEG;
        auto raw = rawFormats().find(format.pixelFormat);
        if (!isMotionJpeg && raw == rawFormats().end())
            continue;
        for (const auto& size : format.sizes) {
            if (!sizeIsUsable(size.width, size.height))
                continue;
            candidates.push_back(candidateFor(isMotionJpeg ? "mjpeg" : raw->second, !isMotionJpeg, size));
        }
    }
    if (candidates.empty())
        return std::nullopt;
    bool anyFast = std::any_of(candidates.begin(), candidates.end(), [](const Candidate& each) { return each.rate >= 30; });
    double bestRate = 0;
    for (const auto& each : candidates)
        bestRate = std::max(bestRate, each.rate);
    auto eligible = [&](const Candidate& each) { return anyFast ? each.rate >= 30 : each.rate == bestRate; };
    auto ranks = [](const Candidate& each) {
        return std::tuple(static_cast<long long>(each.width) * each.height, each.rate <= 60 ? each.rate : 0.0, each.isRaw);
    };
    const Candidate* chosen = nullptr;
    for (const auto& each : candidates) {
        if (eligible(each) && (!chosen || ranks(each) > ranks(*chosen)))
            chosen = &each;
    }
    return VideoCaptureMode { chosen->format, chosen->width, chosen->height, chosen->rateText };
}

std::optional<VideoCaptureNode> describe(const VideoCaptureNodeFacts& facts)
{
    if (!facts.opened)
        return std::nullopt;
    std::uint32_t caps = (facts.capabilities & V4L2_CAP_DEVICE_CAPS) ? facts.deviceCaps : facts.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return std::nullopt;
    VideoCaptureNode node;
    node.uniqueID = facts.idPath ? *facts.idPath + "-video-index" + facts.index.value_or("0") : facts.sysfsPath;
    std::string name = !facts.card.empty() ? facts.card : facts.product.value_or(std::string());
    node.name = validUtf8(name);
    node.nodePath = facts.nodePath;
    node.sysfsPath = facts.sysfsPath;
    node.mode = chooseMode(facts.formats);
    return node;
}

std::vector<VideoCaptureNodeFacts> readNodes()
{
    std::vector<VideoCaptureNodeFacts> nodes;
    sd_device_enumerator* enumerator = nullptr;
    if (sd_device_enumerator_new(&enumerator) < 0)
        return nodes;
    sd_device_enumerator_add_match_subsystem(enumerator, "video4linux", 1);
    for (sd_device* device = sd_device_enumerator_get_device_first(enumerator); device; device = sd_device_enumerator_get_device_next(enumerator)) {
        const char* nodePath = nullptr;
        const char* sysfsPath = nullptr;
        if (sd_device_get_devname(device, &nodePath) < 0 || sd_device_get_syspath(device, &sysfsPath) < 0)
            continue;
        VideoCaptureNodeFacts facts;
        facts.nodePath = nodePath;
        facts.sysfsPath = sysfsPath;
        dev_t number = 0;
        if (sd_device_get_devnum(device, &number) >= 0)
            facts.minor = minor(number);
        facts.idPath = property(device, "ID_PATH");
        facts.product = property(device, "ID_V4L_PRODUCT");
        facts.index = attribute(device, "index");
        readNodeAnswers(facts);
        nodes.push_back(std::move(facts));
    }
    sd_device_enumerator_unref(enumerator);
    std::sort(nodes.begin(), nodes.end(), [](const auto& left, const auto& right) { return left.minor < right.minor; });
    return nodes;
}

std::vector<VideoCaptureNode> enumerate()
{
    std::vector<VideoCaptureNode> nodes;
    for (const auto& facts : readNodes()) {
        if (auto node = describe(facts))
            nodes.push_back(std::move(*node));
    }
    return nodes;
}

bool everyNodeRefusesAccess(const std::vector<VideoCaptureNodeFacts>& nodes)
{
    return !nodes.empty() && std::all_of(nodes.begin(), nodes.end(), [](const VideoCaptureNodeFacts& node) {
        return !node.opened && (node.openError == EACCES || node.openError == EPERM);
    });
}

bool deviceIsGone(const std::string& sysfsPath)
{
    struct stat status {};
    return ::stat(sysfsPath.c_str(), &status) != 0 && errno == ENOENT;
}

}
