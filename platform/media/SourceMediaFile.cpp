#include "platform/media/SourceMediaFile.h"

#include "platform/media/FFmpegHandles.h"
#include "platform/media/FormatProbe.h"
#include "platform/media/RgbaPicture.h"
#include "platform/media/StoppableFileInput.h"
#include "platform/media/VideoFileFrameSource.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <exception>
#include <limits>

namespace kestrovane {

const char* const SourceMediaFile::importedContainerFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm";

namespace {

// Far above any screen or camera picture, far below what a claimed size could make a decoder allocate.
constexpr std::int64_t maximumFirstFramePixels = 16384LL * 16384LL;

int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Opens and probes the reader's file with the imported demuxers only; none on any failure.
FormatContextPointer openImportedFormat(StoppableFileInput& input, const std::stop_token& stop)
{
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        return nullptr;
    format->pb = &input.context();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback = input.interruptCallback();
    format->io_open = &refuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", SourceMediaFile::importedContainerFormats, 0);
    std::stop_callback onStop(stop, [&input] { input.requestStop(); });
    // On failure FFmpeg frees the context, never a reader of our own.
    int result = avformat_open_input(&format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (result < 0)
        return nullptr;
    FormatContextPointer owned(format);
    if (avformat_find_stream_info(format, nullptr) < 0 || input.stopRequested() || stop.stop_requested())
        return nullptr;
    return owned;
}

Size naturalSizeOf(const AVCodecParameters& parameters)
{
    double width = parameters.width;
    const AVRational aspect = parameters.sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0)
        width = width * aspect.num / aspect.den;
    return { width, static_cast<double>(parameters.height) };
}

SourceMediaFile describe(AVFormatContext& format, const std::string& path)
{
    const MediaFileTracks tracks = MediaFileTracks::read(format, path);
    SourceMediaFile file;
    file.duration = tracks.duration;
    file.audioTracks = tracks.tracksOfKind(SourceMediaTrack::Kind::audio);
    const auto videoTracks = tracks.tracksOfKind(SourceMediaTrack::Kind::video);
    if (videoTracks.empty())
        return file;
    file.videoTrack = videoTracks.front();
    const AVStream& stream = *format.streams[file.videoTrack->streamIndex];
    file.naturalSize = naturalSizeOf(*stream.codecpar);
    file.preferredTransform = displayTransformOf(displayMatrixOf(stream));
    return file;
}

}

AffineTransform displayTransformOf(const std::int32_t* matrix)
{
    if (!matrix)
        return AffineTransform::identity();
    constexpr double unit = 1 << 16;
    return { matrix[0] / unit, matrix[1] / unit, matrix[3] / unit, matrix[4] / unit, matrix[6] / unit, matrix[7] / unit };
}

std::optional<SourceMediaFile> SourceMediaFile::read(const std::string& path, std::stop_token stop)
{
    try {
        const auto input = StoppableFileInput::open(path);
        if (!input->isRegularFile())
            return std::nullopt;
        const auto format = openImportedFormat(*input, stop);
        if (!format)
            return std::nullopt;
        return describe(*format, path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QImage> SourceMediaFile::readFirstFrame(const std::string& path, Size maximumSize, std::stop_token stop)
{
    // The same checks as a probe first: the decoder below only ever sees a file that passed them.
    const auto file = read(path, stop);
    if (!file || !file->videoTrack || !(maximumSize.width >= 1) || !(maximumSize.height >= 1))
        return std::nullopt;
    try {
        VideoFrameSource::Options options;
        options.maximumDecodedPixels = maximumFirstFramePixels;
        const auto source = VideoFileFrameSource::open(path, options, stop);
        const auto bound = [](double side) {
            return static_cast<int>(std::min(side, static_cast<double>(std::numeric_limits<int>::max())));
        };
        RgbaPicture picture;
        if (!source->readExactPicture(0, { bound(maximumSize.width), bound(maximumSize.height) }, stop, picture))
            return std::nullopt;
        QImage image = toImage(picture);
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}
