#include "platform/media/HevcFrameEncoder.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cstring>

namespace kestrovane {

namespace {

bool keepsAlpha(const AVCodec* codec)
{
    for (const AVPixelFormat* format = codec->pix_fmts; format && *format != AV_PIX_FMT_NONE; ++format) {
        const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(*format);
        if (descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA))
            return true;
    }
    return false;
}

int evenAbove(int side)
{
    return side + (side & 1);
}

// Repeats the last luma column and row into the padding of an odd-sized picture.
void repeatEdges(AVFrame& picture, int width, int height)
{
    if (width & 1) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = picture.data[0] + static_cast<std::ptrdiff_t>(y) * picture.linesize[0];
            row[width] = row[width - 1];
        }
    }
    if (height & 1) {
        std::uint8_t* last = picture.data[0] + static_cast<std::ptrdiff_t>(height - 1) * picture.linesize[0];
        std::memcpy(last + picture.linesize[0], last, static_cast<std::size_t>(picture.width));
    }
}

}

std::unique_ptr<HevcFrameEncoder> HevcFrameEncoder::open(const VideoOutputSettings& settings, AVRational timeBase, bool globalHeader)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx265");
    if (!codec || settings.width < 1 || settings.height < 1)
        return nullptr;
    if (settings.codec == VideoCodecType::hevcWithAlpha && !keepsAlpha(codec))
        return nullptr;

    std::unique_ptr<HevcFrameEncoder> encoder(new HevcFrameEncoder);
    encoder->m_width = settings.width;
    encoder->m_height = settings.height;
    encoder->m_context.reset(avcodec_alloc_context3(codec));
    encoder->m_picture.reset(av_frame_alloc());
    encoder->m_packet.reset(av_packet_alloc());
    if (!encoder->m_context || !encoder->m_picture || !encoder->m_packet)
        return nullptr;

    AVCodecContext& context = *encoder->m_context;
    context.width = evenAbove(settings.width);
    context.height = evenAbove(settings.height);
    context.pix_fmt = AV_PIX_FMT_YUV420P;
    context.time_base = timeBase;
    context.framerate = { settings.expectedFrameRate > 0 ? settings.expectedFrameRate : 60, 1 };
    context.bit_rate = settings.averageBitRate;
    context.color_primaries = AVCOL_PRI_BT709;
    context.color_trc = AVCOL_TRC_BT709;
    context.colorspace = AVCOL_SPC_BT709;
    context.color_range = AVCOL_RANGE_MPEG;
    context.max_b_frames = 0;
    if (globalHeader)
        context.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context.priv_data, "preset", "ultrafast", 0);
    if (settings.realTime)
        av_opt_set(context.priv_data, "tune", "zerolatency", 0);
    av_opt_set(context.priv_data, "forced-idr", "1", 0);
    // Key frames come when the writer asks for them (one per fragment), not on the encoder's own
    // schedule.
    av_opt_set(context.priv_data, "x265-params", "log-level=error:keyint=-1", 0);
    if (avcodec_open2(&context, codec, nullptr) < 0)
        return nullptr;

    AVFrame& picture = *encoder->m_picture;
    picture.format = context.pix_fmt;
    picture.width = context.width;
    picture.height = context.height;
    picture.color_primaries = context.color_primaries;
    picture.color_trc = context.color_trc;
    picture.colorspace = context.colorspace;
    picture.color_range = context.color_range;
    if (av_frame_get_buffer(&picture, 0) < 0)
        return nullptr;

    encoder->m_scaler.reset(sws_getContext(settings.width, settings.height, AV_PIX_FMT_BGRA, settings.width, settings.height,
        AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!encoder->m_scaler)
        return nullptr;
    // Full-range RGB in, limited-range BT.709 out.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(encoder->m_scaler.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return encoder;
}

int HevcFrameEncoder::encode(const BgraFrame& frame, std::int64_t presentationTime, bool keyFrame, const PacketSink& sink)
{
    if (frame.width != m_width || frame.height != m_height || frame.bytes.size() < frame.bytesPerRow * static_cast<std::size_t>(frame.height))
        return AVERROR(EINVAL);
    AVFrame& picture = *m_picture;
    // The encoder has let go of the picture after the last packets were taken, so this does not copy.
    if (int result = av_frame_make_writable(&picture); result < 0)
        return result;
    const std::uint8_t* source[1] = { frame.bytes.data() };
    const int sourceStride[1] = { static_cast<int>(frame.bytesPerRow) };
    if (sws_scale(m_scaler.get(), source, sourceStride, 0, frame.height, picture.data, picture.linesize) != m_height)
        return AVERROR(EINVAL);
    repeatEdges(picture, m_width, m_height);
    picture.pts = presentationTime;
    picture.pict_type = keyFrame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if (int result = avcodec_send_frame(m_context.get(), &picture); result < 0)
        return result;
    return receiveEncodedPackets(*m_context, *m_packet, sink);
}

int HevcFrameEncoder::flush(const PacketSink& sink)
{
    if (int result = avcodec_send_frame(m_context.get(), nullptr); result < 0 && result != AVERROR_EOF)
        return result;
    return receiveEncodedPackets(*m_context, *m_packet, sink);
}

}
