#pragma once

#include "platform/media/BgraFrame.h"
#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaWriter.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrovane {

// HEVC through libx265: BGRA frames converted by one cached scaler into one reused picture, 8-bit
// 4:2:0 with BT.709 limited-range tags. libx265 takes only even sides in 4:2:0, so an odd side is
// coded one pixel larger with the edge pixels repeated.
class HevcFrameEncoder {
public:
    // None when this FFmpeg cannot encode such a track: HEVC with alpha needs an encoder that keeps
    // alpha, which libx265 does not.
    static std::unique_ptr<HevcFrameEncoder> open(const VideoOutputSettings&, AVRational timeBase, bool globalHeader);

    const AVCodecContext* context() const { return m_context.get(); }

    // A negative FFmpeg error when the frame cannot be converted or encoded. Packets go to the sink.
    int encode(const BgraFrame&, std::int64_t presentationTime, bool keyFrame, const PacketSink&);
    // Drains the packets the encoder still holds.
    int flush(const PacketSink&);

private:
    HevcFrameEncoder() = default;

    CodecContextPointer m_context;
    std::unique_ptr<SwsContext, ScalerFreer> m_scaler;
    FramePointer m_picture;
    PacketPointer m_packet;
    int m_width = 0;
    int m_height = 0;
};

}
