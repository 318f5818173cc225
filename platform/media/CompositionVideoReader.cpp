#include "platform/media/CompositionVideoReader.h"

#include "platform/media/BgraFramePool.h"
#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/ScalerColorDetails.h"

#include <climits>
#include <utility>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kestrovane {

struct CompositionVideoReader::State {
    CompositionTrack track;
    FormatContextPointer format;
    CodecContextPointer decoder;
    AVStream* stream = nullptr;
    FramePointer frame { av_frame_alloc() };
    PacketPointer packet { av_packet_alloc() };
    std::size_t segment = 0;
    bool segmentOpen = false;
    bool draining = false;
    std::int64_t sourceStart = 0;
    std::int64_t sourceEnd = 0;
    bool decodesPictures = false;
    std::shared_ptr<BgraFramePool> pictures;
    SwsContext* scaler = nullptr;
    // The colour space and range the scaler was told of.
    std::pair<int, int> scalerColorDetails { -1, -1 };
    // A picture asked for at another size is resized in its own format first, into memory kept for
    // the next frame: resizing the planes and then converting at one size costs about half what
    // resizing while converting to BGRA does.
    SwsContext* resizer = nullptr;
    FramePointer resized { av_frame_alloc() };

    ~State()
    {
        sws_freeContext(scaler);
        sws_freeContext(resizer);
    }

    // The decoded frame resized to `size` in its own pixel format, with its colour tags. Throws
    // MediaError (decodeFailed) when it cannot be resized.
    const AVFrame& resizedFrame(PictureSize size)
    {
        const AVFrame& decoded = *frame;
        AVFrame& target = *resized;
        if (target.width != size.width || target.height != size.height || target.format != decoded.format) {
            av_frame_unref(&target);
            target.width = size.width;
            target.height = size.height;
            target.format = decoded.format;
            if (av_frame_get_buffer(&target, 0) < 0) {
                av_frame_unref(&target);
                throw MediaError(MediaError::Code::decodeFailed, "no picture memory");
            }
        }
        resizer = sws_getCachedContext(resizer, decoded.width, decoded.height, static_cast<AVPixelFormat>(decoded.format), size.width, size.height,
            static_cast<AVPixelFormat>(decoded.format), SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!resizer || sws_scale(resizer, decoded.data, decoded.linesize, 0, decoded.height, target.data, target.linesize) != size.height)
            throw MediaError(MediaError::Code::decodeFailed, "picture not resized");
        target.colorspace = decoded.colorspace;
        target.color_range = decoded.color_range;
        return target;
    }

    // The decoded frame in BGRA at `size`, from a pool of that size. Throws MediaError (decodeFailed)
    // when it cannot be converted.
    std::shared_ptr<const BgraFrame> picture(PictureSize size)
    {
        // An RGB picture has no planes of its own to resize more cheaply.
        const bool resizes = (size.width != frame->width || size.height != frame->height) && !isRgbFormat(frame->format);
        const AVFrame& decoded = resizes ? resizedFrame(size) : *frame;
        if (!pictures || pictures->width() != size.width || pictures->height() != size.height) {
            auto creation = BgraFramePool::create(size.width, size.height, 0);
            if (!creation.pool)
                throw MediaError(MediaError::Code::decodeFailed, "no picture memory");
            pictures = std::move(creation.pool);
        }
        auto allocation = pictures->allocateFrame();
        SwsContext* cached = sws_getCachedContext(scaler, decoded.width, decoded.height, static_cast<AVPixelFormat>(decoded.format),
            size.width, size.height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // The matrix and range are set again only when the scaler or the frames' colour tags change.
        const auto colorDetails = std::pair(static_cast<int>(decoded.colorspace), static_cast<int>(decoded.color_range));
        if (cached && (cached != scaler || colorDetails != scalerColorDetails)) {
            applySourceColorDetails(cached, decoded);
            scalerColorDetails = colorDetails;
        }
        scaler = cached;
        if (!allocation.frame || !scaler)
            throw MediaError(MediaError::Code::decodeFailed, "picture not converted");
        std::uint8_t* target[1] = { allocation.frame->bytes.data() };
        const int targetStride[1] = { static_cast<int>(allocation.frame->bytesPerRow) };
        if (sws_scale(scaler, decoded.data, decoded.linesize, 0, decoded.height, target, targetStride) != size.height)
            throw MediaError(MediaError::Code::decodeFailed, "picture not converted");
        return allocation.frame;
    }

    std::int64_t streamTimestamp(const MediaTime& time) const
    {
        return av_rescale_q(time.convertScale(AV_TIME_BASE).value, AV_TIME_BASE_Q, stream->time_base);
    }

    MediaTime streamTime(std::int64_t timestamp) const
    {
        if (stream->time_base.num == 1)
            return MediaTime::make(timestamp, stream->time_base.den);
        return MediaTime::make(av_rescale_q(timestamp, stream->time_base, AVRational { 1, 90000 }), 90000);
    }

    void openSegment()
    {
        const auto& current = track.segments[segment];
        sourceStart = streamTimestamp(current.source.start);
        sourceEnd = streamTimestamp(current.source.end());
        int result = av_seek_frame(format.get(), stream->index, sourceStart, AVSEEK_FLAG_BACKWARD);
        if (result < 0)
            throw MediaError::fromFFmpeg(MediaError::Code::seekFailed, {}, result);
        avcodec_flush_buffers(decoder.get());
        segmentOpen = true;
        draining = false;
    }

    void nextSegment()
    {
        ++segment;
        segmentOpen = false;
    }

    // The next decoded frame of the open segment's source, or false when the source has no more.
    bool decodeFrame()
    {
        while (true) {
            int result = avcodec_receive_frame(decoder.get(), frame.get());
            if (result >= 0)
                return true;
            if (result == AVERROR_EOF)
                return false;
            if (result != AVERROR(EAGAIN))
                throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
            if (draining)
                return false;
            result = av_read_frame(format.get(), packet.get());
            if (result == AVERROR_EOF) {
                draining = true;
                result = avcodec_send_packet(decoder.get(), nullptr);
                if (result < 0 && result != AVERROR_EOF)
                    throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
                continue;
            }
            if (result < 0)
                throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
            if (packet->stream_index == stream->index)
                result = avcodec_send_packet(decoder.get(), packet.get());
            av_packet_unref(packet.get());
            if (result < 0 && result != AVERROR(EAGAIN))
                throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, {}, result);
        }
    }
};

CompositionVideoReader::CompositionVideoReader(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

CompositionVideoReader::~CompositionVideoReader() = default;

std::unique_ptr<CompositionVideoReader> CompositionVideoReader::open(const CompositionTrack& track, bool decodesPictures)
{
    auto state = std::make_unique<State>();
    state->track = track;
    state->decodesPictures = decodesPictures;
    state->format = openLocalMediaFile(track.sourcePath);
    if (track.sourceStreamIndex < 0 || unsigned(track.sourceStreamIndex) >= state->format->nb_streams
        || state->format->streams[track.sourceStreamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        throw MediaError(MediaError::Code::noVideoStream, track.sourcePath);
    state->stream = state->format->streams[track.sourceStreamIndex];
    // Only the composition's stream is demuxed for decoding; the others are skipped at the source.
    for (unsigned index = 0; index < state->format->nb_streams; ++index) {
        if (int(index) != track.sourceStreamIndex)
            state->format->streams[index]->discard = AVDISCARD_ALL;
    }
    const AVCodec* codec = avcodec_find_decoder(state->stream->codecpar->codec_id);
    if (!codec)
        throw MediaError(MediaError::Code::unsupportedCodec, track.sourcePath);
    state->decoder.reset(avcodec_alloc_context3(codec));
    int result = avcodec_parameters_to_context(state->decoder.get(), state->stream->codecpar);
    if (result >= 0) {
        state->decoder->thread_count = 0;
        result = avcodec_open2(state->decoder.get(), codec, nullptr);
    }
    if (result < 0)
        throw MediaError::fromFFmpeg(MediaError::Code::unsupportedCodec, {}, result);
    return std::unique_ptr<CompositionVideoReader>(new CompositionVideoReader(std::move(state)));
}

std::optional<CompositionVideoFrame> CompositionVideoReader::readNextFrame()
{
    return readNextFrame({});
}

std::optional<CompositionVideoFrame> CompositionVideoReader::readNextFrame(const PictureRequest& request)
{
    auto& state = *m_state;
    while (state.segment < state.track.segments.size()) {
        if (!state.segmentOpen)
            state.openSegment();
        if (!state.decodeFrame()) {
            state.nextSegment();
            continue;
        }
        const std::int64_t pts = state.frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE || pts < state.sourceStart) {
            av_frame_unref(state.frame.get());
            continue;
        }
        if (pts >= state.sourceEnd) {
            av_frame_unref(state.frame.get());
            state.nextSegment();
            continue;
        }
        const auto& segment = state.track.segments[state.segment];
        const MediaTime sourceTime = state.streamTime(pts);
        const double offset = (sourceTime - segment.source.start).seconds() / segment.speed();
        const std::int32_t scale = sourceTime.timeScale;
        CompositionVideoFrame frame;
        frame.sourceTime = sourceTime;
        frame.presentationTime = segment.target.start.convertScale(scale) + MediaTime::makeWithSeconds(offset, scale);
        frame.width = state.decoder->width;
        frame.height = state.decoder->height;
        if (state.decodesPictures) {
            const std::optional<PictureSize> size = request ? request(frame) : PictureSize { frame.width, frame.height };
            if (size) {
                frame.picture = state.picture(*size);
                const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(state.frame->format));
                frame.opaque = descriptor && !(descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
            }
        }
        av_frame_unref(state.frame.get());
        return frame;
    }
    return std::nullopt;
}

}
