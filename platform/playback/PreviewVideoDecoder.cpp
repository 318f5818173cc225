#include "platform/playback/PreviewVideoDecoder.h"

#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaError.h"
#include "platform/media/SourceMediaFile.h"
#include "platform/media/StoppableFileInput.h"
#include "platform/media/VideoStreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <vector>

namespace kestrovane {

namespace {

// A decoder that keeps failing on consecutive packets is not going to produce a picture.
constexpr int maximumConsecutiveDecodeErrors = 64;

}

struct PreviewVideoDecoder::State {
    // Declared first: the demuxer reading through it is closed before it.
    std::unique_ptr<StoppableFileInput> input;
    FormatContextPointer format;
    CodecContextPointer decoder;
    PacketPointer packet;
    FramePointer decoded;
    // The frame before the one just decoded, kept while a seek looks for its landing.
    FramePointer previous;
    // A frame decoded past a seek's landing, handed out by the next call of next().
    FramePointer pending;
    bool hasPending = false;
    std::unique_ptr<SwsContext, ScalerFreer> scaler;
    std::vector<std::shared_ptr<QImage>> pool;
    int streamIndex = -1;
    AVRational timeBase { 0, 1 };
    std::int64_t startPts = 0;
    bool draining = false;
    bool gaveAPicture = false;

    bool receive(AVFrame*);
    double timeOf(const AVFrame*) const;
    PreviewVideoOutput::Frame convert(const AVFrame*);
    std::shared_ptr<QImage> imageOf(int width, int height);
};

bool PreviewVideoDecoder::State::receive(AVFrame* frame)
{
    int errors = 0;
    while (true) {
        const int result = avcodec_receive_frame(decoder.get(), frame);
        if (result == 0) {
            gaveAPicture = true;
            return true;
        }
        if (result == AVERROR_EOF)
            return false;
        if (result != AVERROR(EAGAIN))
            throw MediaError::fromFFmpeg(MediaError::Code::decodeFailed, "receive frame", result);
        if (draining) {
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        const int read = av_read_frame(format.get(), packet.get());
        if (read < 0) {
            draining = true;
            avcodec_send_packet(decoder.get(), nullptr);
            continue;
        }
        if (packet->stream_index == streamIndex) {
            // A damaged packet is skipped; a stream of nothing else gives up.
            if (avcodec_send_packet(decoder.get(), packet.get()) < 0 && ++errors > maximumConsecutiveDecodeErrors)
                throw MediaError(MediaError::Code::decodeFailed, "the stream's packets cannot be decoded");
        }
        av_packet_unref(packet.get());
    }
}

double PreviewVideoDecoder::State::timeOf(const AVFrame* frame) const
{
    const std::int64_t pts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (pts == AV_NOPTS_VALUE)
        return 0;
    return static_cast<double>(pts - startPts) * av_q2d(timeBase);
}

std::shared_ptr<QImage> PreviewVideoDecoder::State::imageOf(int width, int height)
{
    for (const auto& image : pool) {
        if (image.use_count() == 1 && image->width() == width && image->height() == height)
            return image;
    }
    auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB32);
    if (image->isNull())
        throw MediaError(MediaError::Code::conversionFailed, "no memory for the picture");
    pool.push_back(image);
    return image;
}

PreviewVideoOutput::Frame PreviewVideoDecoder::State::convert(const AVFrame* frame)
{
    auto image = imageOf(frame->width, frame->height);
    scaler.reset(sws_getCachedContext(scaler.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        frame->width, frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        throw MediaError(MediaError::Code::conversionFailed, "no converter for the picture's format");
    std::uint8_t* planes[] = { image->bits() };
    const int strides[] = { static_cast<int>(image->bytesPerLine()) };
    sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return { std::move(image), timeOf(frame) };
}

PreviewVideoDecoder::PreviewVideoDecoder(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

PreviewVideoDecoder::~PreviewVideoDecoder() = default;

std::unique_ptr<PreviewVideoDecoder> PreviewVideoDecoder::open(const std::string& path, std::int64_t maximumPixels)
{
    auto state = std::make_unique<State>();
    state->input = StoppableFileInput::open(path);
    if (!state->input->isRegularFile())
        throw MediaError(MediaError::Code::openFailed, "not a regular file");
    state->format = openImportedFormat(*state->input, {});
    if (!state->format)
        throw MediaError(MediaError::Code::openFailed, "not a movie of the imported kinds");
    AVFormatContext* format = state->format.get();
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0 || (format->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        throw MediaError(MediaError::Code::noVideoStream);
    const AVStream* stream = format->streams[index];
    state->streamIndex = index;
    state->timeBase = stream->time_base;
    state->startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    state->decoder = openVideoStreamDecoder(*stream, maximumPixels);
    state->packet.reset(av_packet_alloc());
    state->decoded.reset(av_frame_alloc());
    state->previous.reset(av_frame_alloc());
    state->pending.reset(av_frame_alloc());
    if (!state->packet || !state->decoded || !state->previous || !state->pending)
        throw MediaError(MediaError::Code::openFailed, "out of memory");
    return std::unique_ptr<PreviewVideoDecoder>(new PreviewVideoDecoder(std::move(state)));
}

std::optional<PreviewVideoOutput::Frame> PreviewVideoDecoder::next()
{
    auto& state = *m_state;
    if (state.hasPending) {
        state.hasPending = false;
        auto frame = state.convert(state.pending.get());
        av_frame_unref(state.pending.get());
        return frame;
    }
    if (!state.receive(state.decoded.get())) {
        if (!state.gaveAPicture)
            throw MediaError(MediaError::Code::decodeFailed, "the stream has no picture");
        return std::nullopt;
    }
    auto frame = state.convert(state.decoded.get());
    av_frame_unref(state.decoded.get());
    return frame;
}

std::optional<PreviewVideoOutput::Frame> PreviewVideoDecoder::seek(const PreviewSeekTarget& target)
{
    auto& state = *m_state;
    const auto timestamp = state.startPts + static_cast<std::int64_t>(target.time() / av_q2d(state.timeBase));
    int result = av_seek_frame(state.format.get(), state.streamIndex, timestamp, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        result = av_seek_frame(state.format.get(), state.streamIndex, state.startPts, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        throw MediaError::fromFFmpeg(MediaError::Code::seekFailed, "seek", result);
    avcodec_flush_buffers(state.decoder.get());
    state.draining = false;
    state.hasPending = false;
    av_frame_unref(state.pending.get());
    av_frame_unref(state.previous.get());
    bool hasPrevious = false;
    while (state.receive(state.decoded.get())) {
        switch (target.judge(state.timeOf(state.decoded.get()), hasPrevious)) {
        case PreviewSeekTarget::Verdict::takeThis: {
            auto frame = state.convert(state.decoded.get());
            av_frame_unref(state.decoded.get());
            return frame;
        }
        case PreviewSeekTarget::Verdict::takePrevious: {
            av_frame_move_ref(state.pending.get(), state.decoded.get());
            state.hasPending = true;
            auto frame = state.convert(state.previous.get());
            av_frame_unref(state.previous.get());
            return frame;
        }
        case PreviewSeekTarget::Verdict::keepDecoding:
            av_frame_unref(state.previous.get());
            av_frame_move_ref(state.previous.get(), state.decoded.get());
            hasPrevious = true;
            break;
        }
    }
    if (!hasPrevious)
        return std::nullopt;
    auto frame = state.convert(state.previous.get());
    av_frame_unref(state.previous.get());
    return frame;
}

std::size_t PreviewVideoDecoder::pooledImageCount() const
{
    return m_state->pool.size();
}

}
