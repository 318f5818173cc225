#include "platform/image/JpegFrame.h"

#include <algorithm>
#include <array>
#include <unistd.h>

namespace kestrovane {

namespace {

// Far more segments than any camera or editor writes before the frame; a file of endless segments is
// no picture.
constexpr int maximumSegmentsBeforeFrame = 1024;

bool readAt(int descriptor, std::uint64_t offset, unsigned char* into, std::size_t count)
{
    return ::pread(descriptor, into, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
}

bool isStartOfFrame(unsigned char marker)
{
    // 0xC4 (Huffman tables), 0xC8 (reserved) and 0xCC (arithmetic conditioning) share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

struct Segment {
    unsigned char marker = 0;
    // Where its marker is, and the length its header gives (which counts the length's own two bytes).
    std::uint64_t offset = 0;
    unsigned length = 0;
};

// The first segment after the start of the image whose marker `matches`, among the first `limit`;
// none for a file that is no JPEG or whose markers end or break before it.
std::optional<Segment> findSegment(int descriptor, bool (*matches)(unsigned char marker), int limit)
{
    std::array<unsigned char, 2> start {};
    if (!readAt(descriptor, 0, start.data(), start.size()) || start[0] != 0xFF || start[1] != 0xD8)
        return std::nullopt;
    std::uint64_t offset = 2;
    for (int segment = 0; segment < limit; ++segment) {
        std::array<unsigned char, 4> header {};
        if (!readAt(descriptor, offset, header.data(), header.size()) || header[0] != 0xFF)
            return std::nullopt;
        // Fill bytes: any number of 0xFF may come before a marker.
        if (header[1] == 0xFF) {
            ++offset;
            continue;
        }
        const unsigned length = (unsigned { header[2] } << 8) | header[3];
        if (length < 2)
            return std::nullopt;
        if (matches(header[1]))
            return Segment { header[1], offset, length };
        offset += 2 + length;
    }
    return std::nullopt;
}

// Precision (1 byte), height (2), width (2), the component count (1), then per component its id (1),
// sampling factors (1: horizontal high, vertical low) and table (1).
std::optional<JpegFrame> frameAt(int descriptor, std::uint64_t offset, bool arithmeticCoding)
{
    std::array<unsigned char, 6> frame {};
    if (!readAt(descriptor, offset, frame.data(), frame.size()))
        return std::nullopt;
    const std::uint64_t height = (std::uint64_t { frame[1] } << 8) | frame[2];
    const std::uint64_t width = (std::uint64_t { frame[3] } << 8) | frame[4];
    const unsigned count = frame[5];
    std::array<unsigned char, 3 * 255> components {};
    if (count == 0 || !readAt(descriptor, offset + frame.size(), components.data(), 3 * std::size_t { count }))
        return std::nullopt;
    std::uint64_t horizontalMost = 1;
    std::uint64_t verticalMost = 1;
    for (unsigned index = 0; index < count; ++index) {
        horizontalMost = std::max<std::uint64_t>(horizontalMost, components[3 * index + 1] >> 4);
        verticalMost = std::max<std::uint64_t>(verticalMost, components[3 * index + 1] & 0x0F);
    }
    const auto ceilingOf = [](std::uint64_t value, std::uint64_t divisor) { return (value + divisor - 1) / divisor; };
    std::uint64_t blocks = 0;
    for (unsigned index = 0; index < count; ++index) {
        const std::uint64_t horizontal = components[3 * index + 1] >> 4;
        const std::uint64_t vertical = components[3 * index + 1] & 0x0F;
        blocks += ceilingOf(ceilingOf(width * horizontal, horizontalMost), 8) * ceilingOf(ceilingOf(height * vertical, verticalMost), 8);
    }
    return JpegFrame { .width = static_cast<std::uint32_t>(width),
        .height = static_cast<std::uint32_t>(height),
        .arithmeticCoding = arithmeticCoding,
        .blockCount = blocks };
}

}

std::optional<JpegFrame> JpegFrame::read(int descriptor)
{
    const auto frame = findSegment(descriptor, isStartOfFrame, maximumSegmentsBeforeFrame);
    if (!frame)
        return std::nullopt;
    return frameAt(descriptor, frame->offset + 4, frame->marker >= 0xC9);
}

bool JpegFrame::holdsItsEnd(int descriptor)
{
    // The first scan's coded data follows its header; a thumbnail's segments all come before it.
    const auto scan = findSegment(descriptor, [](unsigned char marker) { return marker == 0xDA; }, 2 * maximumSegmentsBeforeFrame);
    if (!scan)
        return false;
    std::uint64_t offset = scan->offset + 2 + scan->length;
    std::array<unsigned char, 64 * 1024> chunk {};
    bool afterMarkerByte = false;
    for (;;) {
        const ssize_t count = ::pread(descriptor, chunk.data(), chunk.size(), static_cast<off_t>(offset));
        if (count <= 0)
            return false;
        for (ssize_t index = 0; index < count; ++index) {
            if (afterMarkerByte && chunk[static_cast<std::size_t>(index)] == 0xD9)
                return true;
            afterMarkerByte = chunk[static_cast<std::size_t>(index)] == 0xFF;
        }
        offset += static_cast<std::uint64_t>(count);
    }
}

std::uint64_t JpegFrame::leastCodedBytes() const
{
    return arithmeticCoding ? 0 : blockCount / 8;
}

}
