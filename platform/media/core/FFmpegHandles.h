#pragma once

// Owners of FFmpeg's objects, for the files of this folder only.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <memory>
#include <string>

namespace kestrovane {

class MediaError;

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
// An output context that was allocated, not opened, goes with avformat_free_context.
struct OutputContextFreer {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
struct CodecContextFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};

using FormatContextPointer = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using FramePointer = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPointer = std::unique_ptr<AVPacket, PacketFreer>;
using CodecContextPointer = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using ResamplerPointer = std::unique_ptr<SwrContext, ResamplerFreer>;

// Opens a local file for reading and probes its streams, under the probe's allocation cap
// (ProbeAllocationCap); nothing but the file itself is read. Throws MediaError: openFailed, or damaged
// for a container that is recognised and does not open or declares more than the cap allows. With an interrupt, FFmpeg asks it between reads and gives up (openFailed)
// once it answers non-zero; the interrupt stays with the context for later reads.
FormatContextPointer openLocalMediaFile(const std::string& path, const AVIOInterruptCB* interrupt = nullptr);
// The same over a reader of the caller's own for the file at `path`; the reader is not the
// context's: the caller keeps it until the context is closed. Throws MediaError as above.
FormatContextPointer openLocalMediaInput(AVIOContext& input, const std::string& path, const AVIOInterruptCB& interrupt);
// The MediaError for FFmpeg's `result` of opening the file at `url` ("file:" and a path, or a path)
// while doing `what`, as the opens above throw it.
MediaError mediaOpenFailure(const std::string& url, const std::string& what, int result);

// FFmpeg's text for one of its error codes.
inline std::string ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Takes what an encoder has ready to the sink, one packet at a time; 0 once it wants more input.
using PacketSink = std::function<int(AVPacket*)>;

inline int receiveEncodedPackets(AVCodecContext& context, AVPacket& packet, const PacketSink& sink)
{
    while (true) {
        int result = avcodec_receive_packet(&context, &packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return 0;
        if (result < 0)
            return result;
        result = sink(&packet);
        av_packet_unref(&packet);
        if (result < 0)
            return result;
    }
}

}
