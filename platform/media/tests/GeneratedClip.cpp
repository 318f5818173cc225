#include "platform/media/tests/GeneratedClip.h"

#include "platform/media/tests/FFmpegCallChecks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace kestrovane::test {

namespace {

struct Muxer {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    explicit Muxer(const std::filesystem::path& path, const char* container = "mov")
    {
        check(avformat_alloc_output_context2(&format, nullptr, container, path.c_str()), "output context");
        check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "open output");
        packet = checked(av_packet_alloc(), "packet");
        frame = checked(av_frame_alloc(), "frame");
    }

    ~Muxer()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&encoder);
        if (format)
            avio_closep(&format->pb);
        avformat_free_context(format);
    }

    void addStream(AVCodecID codecId, const std::function<void(AVCodecContext*)>& configure)
    {
        const AVCodec* codec = checked(avcodec_find_encoder(codecId), "encoder");
        encoder = checked(avcodec_alloc_context3(codec), "encoder context");
        configure(encoder);
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(encoder, codec, nullptr), "open encoder");
        stream = checked(avformat_new_stream(format, nullptr), "stream");
        check(avcodec_parameters_from_context(stream->codecpar, encoder), "stream parameters");
        stream->time_base = encoder->time_base;
    }

    // Writes what the encoder has ready; `duration` (encoder ticks) is stamped on each packet when given.
    void drain(bool flush, std::int64_t duration = 0)
    {
        if (flush)
            check(avcodec_send_frame(encoder, nullptr), "flush encoder");
        for (;;) {
            int result = avcodec_receive_packet(encoder, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return;
            check(result, "encode");
            if (duration > 0)
                packet->duration = duration;
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            check(av_interleaved_write_frame(format, packet), "write packet");
        }
    }
};

}

namespace {

void writePictures(const std::filesystem::path& path, const GeneratedClip& clip);
void runFfmpeg(const std::string& command, const std::filesystem::path& path);

}

void writeClip(const std::filesystem::path& path, const GeneratedClip& clip)
{
    if (!clip.tone) {
        writePictures(path, clip);
        return;
    }
    const auto pictures = path.string() + ".pictures.mov";
    writePictures(pictures, clip);
    const auto& tone = *clip.tone;
    runFfmpeg("ffmpeg -nostdin -v error -y -i '" + pictures + "' -itsoffset " + std::to_string(tone.startOffset)
            + " -f lavfi -i sine=frequency=" + std::to_string(tone.frequency) + ":sample_rate=48000:duration=" + std::to_string(tone.seconds)
            + " -map 0:v -map 1:a -c:v copy -c:a pcm_s16le -f mov '" + path.string() + "'",
        path);
    std::filesystem::remove(pictures);
}

namespace {

void writePictures(const std::filesystem::path& path, const GeneratedClip& clip)
{
    const AVPixelFormat pixelFormat = clip.keepsAlpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    const std::size_t pixelBytes = clip.keepsAlpha ? 4 : 3;
    Muxer muxer(path);
    if (clip.runLengthCoded && clip.keepsAlpha)
        throw std::invalid_argument("a run-length coded clip is opaque");
    muxer.addStream(clip.runLengthCoded ? AV_CODEC_ID_QTRLE : AV_CODEC_ID_PNG, [&](AVCodecContext* encoder) {
        encoder->width = clip.width;
        encoder->height = clip.height;
        encoder->pix_fmt = pixelFormat;
        encoder->time_base = { 1, 1000 };
    });
    if (clip.clockwiseRotationDegrees != 0) {
        auto* matrix = reinterpret_cast<std::int32_t*>(
            checked(av_stream_new_side_data(muxer.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)), "display matrix"));
        // A matrix set to a clockwise turn is one that players undo by turning the picture clockwise.
        av_display_rotation_set(matrix, clip.clockwiseRotationDegrees);
    }
    AVDictionary* options = nullptr;
    if (clip.indexFirst)
        av_dict_set(&options, "movflags", "faststart", 0);
    const int headerWritten = avformat_write_header(muxer.format, &options);
    av_dict_free(&options);
    check(headerWritten, "write header");

    AVFrame* frame = muxer.frame;
    frame->format = pixelFormat;
    frame->width = clip.width;
    frame->height = clip.height;
    check(av_frame_get_buffer(frame, 0), "frame buffer");
    RgbaPicture picture;
    for (std::size_t index = 0; index < clip.frameTimes.size(); ++index) {
        picture.resize(clip.width, clip.height);
        std::fill(picture.bytes.begin(), picture.bytes.end(), 0);
        if (clip.paint)
            clip.paint(index, picture);
        check(av_frame_make_writable(frame), "writable frame");
        for (int y = 0; y < clip.height; ++y) {
            for (int x = 0; x < clip.width; ++x) {
                const std::uint8_t* source = picture.bytes.data() + (static_cast<std::size_t>(y) * clip.width + x) * 4;
                std::memcpy(frame->data[0] + y * frame->linesize[0] + x * static_cast<int>(pixelBytes), source, pixelBytes);
            }
        }
        double time = clip.frameTimes[index];
        double next = index + 1 < clip.frameTimes.size() ? clip.frameTimes[index + 1] : time + clip.lastFrameDuration;
        frame->pts = std::llround(time * 1000);
        check(avcodec_send_frame(muxer.encoder, frame), "send frame");
        muxer.drain(false, std::max<std::int64_t>(1, std::llround(next * 1000) - frame->pts));
    }
    muxer.drain(true);
    check(av_write_trailer(muxer.format), "write trailer");
}

}

std::vector<double> evenFrameTimes(double seconds, double rate)
{
    std::vector<double> times;
    for (int index = 0; index / rate < seconds - 1e-9; ++index)
        times.push_back(index / rate);
    return times;
}

void writeAudioOnlyClip(const std::filesystem::path& path, double seconds)
{
    Muxer muxer(path);
    muxer.addStream(AV_CODEC_ID_PCM_S16LE, [](AVCodecContext* encoder) {
        encoder->sample_fmt = AV_SAMPLE_FMT_S16;
        encoder->sample_rate = 8000;
        av_channel_layout_default(&encoder->ch_layout, 1);
        encoder->time_base = { 1, 8000 };
    });
    check(avformat_write_header(muxer.format, nullptr), "write header");
    AVFrame* frame = muxer.frame;
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = 8000;
    av_channel_layout_default(&frame->ch_layout, 1);
    frame->nb_samples = 800;
    check(av_frame_get_buffer(frame, 0), "audio buffer");
    auto total = static_cast<std::int64_t>(std::llround(seconds * 8000));
    for (std::int64_t written = 0; written < total; written += frame->nb_samples) {
        check(av_frame_make_writable(frame), "writable audio");
        std::memset(frame->data[0], 0, static_cast<std::size_t>(frame->nb_samples) * 2);
        frame->pts = written;
        check(avcodec_send_frame(muxer.encoder, frame), "send audio");
        muxer.drain(false);
    }
    muxer.drain(true);
    check(av_write_trailer(muxer.format), "write trailer");
}

void writeAudioWithCoverArtClip(const std::filesystem::path& path, double seconds)
{
    // The picture first, encoded on its own: it is one packet of a stream marked as an attached picture.
    const AVCodec* pngCodec = checked(avcodec_find_encoder(AV_CODEC_ID_PNG), "picture encoder");
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> picture(checked(avcodec_alloc_context3(pngCodec), "picture context"),
        [](AVCodecContext* context) { avcodec_free_context(&context); });
    picture->width = 32;
    picture->height = 32;
    picture->pix_fmt = AV_PIX_FMT_RGB24;
    picture->time_base = { 1, 1 };
    check(avcodec_open2(picture.get(), pngCodec, nullptr), "open picture encoder");

    Muxer muxer(path, "mp4");
    muxer.addStream(AV_CODEC_ID_AAC, [](AVCodecContext* encoder) {
        encoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = 8000;
        av_channel_layout_default(&encoder->ch_layout, 1);
        encoder->time_base = { 1, 8000 };
        encoder->bit_rate = 32000;
    });
    AVStream* cover = checked(avformat_new_stream(muxer.format, nullptr), "cover stream");
    check(avcodec_parameters_from_context(cover->codecpar, picture.get()), "cover parameters");
    cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
    cover->time_base = { 1, 90000 };
    check(avformat_write_header(muxer.format, nullptr), "write header");

    AVFrame* frame = muxer.frame;
    frame->format = AV_PIX_FMT_RGB24;
    frame->width = 32;
    frame->height = 32;
    check(av_frame_get_buffer(frame, 0), "picture buffer");
    for (int row = 0; row < 32; ++row)
        std::memset(frame->data[0] + row * frame->linesize[0], 200, 32 * 3);
    check(avcodec_send_frame(picture.get(), frame), "send picture");
    check(avcodec_receive_packet(picture.get(), muxer.packet), "encode picture");
    muxer.packet->stream_index = cover->index;
    muxer.packet->flags |= AV_PKT_FLAG_KEY;
    muxer.packet->pts = muxer.packet->dts = 0;
    check(av_interleaved_write_frame(muxer.format, muxer.packet), "write picture");
    av_frame_unref(frame);

    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = 8000;
    av_channel_layout_default(&frame->ch_layout, 1);
    frame->nb_samples = muxer.encoder->frame_size;
    check(av_frame_get_buffer(frame, 0), "audio buffer");
    const auto total = static_cast<std::int64_t>(std::llround(seconds * 8000));
    for (std::int64_t written = 0; written < total; written += frame->nb_samples) {
        check(av_frame_make_writable(frame), "writable audio");
        std::memset(frame->data[0], 0, static_cast<std::size_t>(frame->nb_samples) * sizeof(float));
        frame->pts = written;
        check(avcodec_send_frame(muxer.encoder, frame), "send audio");
        muxer.drain(false);
    }
    muxer.drain(true);
    check(av_write_trailer(muxer.format), "write trailer");
}

void writeEmptyVideoClip(const std::filesystem::path& path)
{
    writeClip(path, { .frameTimes = {} });
}

void writeYuvHalvesClip(const std::filesystem::path& path, const std::string& colorOptions, int rate, double seconds)
{
    const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3080C0:s=64x36:r=" + std::to_string(rate) + ":d=" + std::to_string(seconds)
        + " -vf drawbox=x=32:y=0:w=32:h=36:color=0xE08020:t=fill -c:v libx264 -qp 0 " + colorOptions + " '" + path.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("ffmpeg could not write " + path.string());
}

void writeMovingPatternClip(const std::filesystem::path& path, const MovingPatternClip& clip)
{
    const std::string size = std::to_string(clip.width) + "x" + std::to_string(clip.height);
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + size + ":rate=" + std::to_string(clip.rate)
        + ":duration=" + std::to_string(clip.seconds);
    if (clip.toneFrequency)
        command += " -f lavfi -i sine=frequency=" + std::to_string(*clip.toneFrequency) + ":sample_rate=48000:duration=" + std::to_string(clip.seconds);
    command += " -c:v libx264 -preset veryfast -pix_fmt yuv420p -g " + std::to_string(clip.keyFrameInterval) + " -keyint_min "
        + std::to_string(clip.keyFrameInterval) + " -sc_threshold 0 -bf " + std::to_string(clip.bFrames);
    if (clip.toneFrequency)
        command += " -c:a aac -b:a 128k";
    command += " -f mov '" + path.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("ffmpeg could not write " + path.string());
}

namespace {

std::string deviceClipPart(const DeviceStyleClip& clip, int width, int height, double seconds, const std::filesystem::path& path)
{
    static const char* codings[] = { "-c:v mjpeg -q:v 3 -pix_fmt yuvj422p", "-c:v rawvideo -pix_fmt yuyv422", "-c:v rawvideo -pix_fmt nv12" };
    std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i color=c=0x3080C0:s=" + std::to_string(width) + "x" + std::to_string(height)
        + ":r=" + std::to_string(clip.rate) + ":d=" + std::to_string(seconds);
    if (clip.withSound)
        command += " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds) + " -c:a pcm_s16le";
    return command + " -vf drawbox=x=" + std::to_string(width / 2) + ":y=0:w=" + std::to_string(width - width / 2) + ":h=" + std::to_string(height)
        + ":color=0xE08020:t=fill " + codings[static_cast<int>(clip.coding)] + " -f nut '" + path.string() + "'";
}

void runFfmpeg(const std::string& command, const std::filesystem::path& path)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("ffmpeg could not write " + path.string());
}

}

void writeDeviceStyleClip(const std::filesystem::path& path, const DeviceStyleClip& clip)
{
    if (!clip.laterSize) {
        runFfmpeg(deviceClipPart(clip, clip.width, clip.height, clip.seconds, path), path);
        return;
    }
    // Two parts joined packet by packet, so the stream keeps one set of parameters while the JPEG
    // headers change size halfway.
    auto first = path.string() + ".first.nut", second = path.string() + ".second.nut", list = path.string() + ".parts";
    runFfmpeg(deviceClipPart(clip, clip.width, clip.height, clip.seconds / 2, first), first);
    runFfmpeg(deviceClipPart(clip, clip.laterSize->first, clip.laterSize->second, clip.seconds / 2, second), second);
    {
        std::ofstream parts(list);
        parts << "file '" << first << "'\nfile '" << second << "'\n";
    }
    runFfmpeg("ffmpeg -nostdin -v error -y -f concat -safe 0 -i '" + list + "' -c copy -f nut '" + path.string() + "'", path);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    std::filesystem::remove(list);
}

void writeUndecodableVideoClip(const std::filesystem::path& path)
{
    // The container follows the name: a NUT file, or a QuickTime one for ".mov".
    const std::string container = path.extension() == ".mov" ? "mov" : "nut";
    runFfmpeg("ffmpeg -nostdin -v error -y -f lavfi -i color=s=320x200:d=0.2 -c:v a64multi -f " + container + " '" + path.string() + "'", path);
}

void writeLiveStreamClip(const std::filesystem::path& path, double seconds)
{
    runFfmpeg("ffmpeg -nostdin -v error -f lavfi -i color=c=gray:s=16x8:r=10:d=" + std::to_string(seconds)
            + " -c:v libx264 -pix_fmt yuv420p -f matroska - > '" + path.string() + "'",
        path);
}

void fillPicture(RgbaPicture& picture, int red, int green, int blue)
{
    fillRectangle(picture, 0, 0, picture.width, picture.height, red, green, blue);
}

void fillRectangle(RgbaPicture& picture, int x, int y, int width, int height, int red, int green, int blue)
{
    for (int row = std::max(y, 0); row < std::min(y + height, picture.height); ++row) {
        for (int column = std::max(x, 0); column < std::min(x + width, picture.width); ++column) {
            std::uint8_t* pixel = picture.bytes.data() + (static_cast<std::size_t>(row) * picture.width + column) * 4;
            pixel[0] = static_cast<std::uint8_t>(red);
            pixel[1] = static_cast<std::uint8_t>(green);
            pixel[2] = static_cast<std::uint8_t>(blue);
            pixel[3] = 255;
        }
    }
}

namespace {

std::string bigEndian32(std::uint32_t value)
{
    return { static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8), static_cast<char>(value) };
}

std::string box(const char* type, const std::string& content)
{
    return bigEndian32(static_cast<std::uint32_t>(8 + content.size())) + type + content;
}

}

void writeMovieDeclaringAHugeChunkTable(const std::filesystem::path& path)
{
    const std::string chunkOffsets = box("stco", bigEndian32(0) + bigEndian32(100'000'000) + bigEndian32(48));
    const std::string track = box("trak", box("mdia", box("minf", box("stbl", chunkOffsets))));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << box("ftyp", std::string("isom") + bigEndian32(512) + "isommp41") + box("moov", track);
}

}
