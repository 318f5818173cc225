#include "platform/media/readers/SourceMediaFile.h"

#include "platform/media/core/FFmpegHandles.h"
#include "platform/media/core/FormatProbe.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/core/ProbeAllocationCap.h"
#include "platform/media/core/RgbaPicture.h"
#include "platform/media/core/StoppableFileInput.h"
#include "platform/media/readers/VideoFileFrameSource.h"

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

}

FormatContextPointer openImportedFormat(StoppableFileInput& input, const std::stop_token& stop, int* failure)
{
    ProbeAllocationCap cap;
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
    const auto failed = [&](int code) {
        if (failure)
            *failure = input.stopRequested() || stop.stop_requested() ? 0 : code;
        return nullptr;
    };
    if (result < 0)
        return failed(result);
    FormatContextPointer owned(format);
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0 || input.stopRequested() || stop.stop_requested())
        return failed(result);
    return owned;
}

OpenedSourceMedia openSourceMediaForDecoding(const std::string& path)
{
    OpenedSourceMedia opened;
    opened.input = StoppableFileInput::open(path);
    if (!opened.input->isRegularFile())
        throw MediaError(MediaError::Code::openFailed, "not a regular file");
    int failure = 0;
    opened.format = openImportedFormat(*opened.input, {}, &failure);
    if (!opened.format && failure < 0)
        throw mediaOpenFailure(path, "media file open", failure);
    if (!opened.format)
        throw MediaError(MediaError::Code::openFailed, "not a movie of the imported kinds");
    return opened;
}

namespace {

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

struct SourceMediaFile::Open::Handles {
    // Until the first picture is asked for; then the picture reader owns them.
    std::unique_ptr<StoppableFileInput> input;
    FormatContextPointer format;
    std::unique_ptr<VideoFileFrameSource> frames;
    // The reader could not be made: no picture will come of this open.
    bool framesUnavailable = false;
};

SourceMediaFile::Open::Open(SourceMediaFile description, std::unique_ptr<Handles> handles)
    : m_description(std::move(description))
    , m_handles(std::move(handles))
{
}

SourceMediaFile::Open::~Open() = default;

std::shared_ptr<SourceMediaFile::Open> SourceMediaFile::Open::open(const std::string& path, std::stop_token stop)
{
    try {
        auto handles = std::make_unique<Handles>();
        handles->input = StoppableFileInput::open(path);
        if (!handles->input->isRegularFile())
            return nullptr;
        handles->format = openImportedFormat(*handles->input, stop);
        if (!handles->format)
            return nullptr;
        auto description = describe(*handles->format, path);
        return std::shared_ptr<Open>(new Open(std::move(description), std::move(handles)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::optional<QImage> SourceMediaFile::Open::readFirstFrame(Size maximumSize, std::stop_token stop)
{
    if (!m_description.videoTrack || !(maximumSize.width >= 1) || !(maximumSize.height >= 1))
        return std::nullopt;
    std::scoped_lock lock(m_lock);
    auto& handles = *m_handles;
    try {
        if (!handles.frames && !handles.framesUnavailable) {
            // Whatever happens, the handles now belong to the picture reader or are gone.
            handles.framesUnavailable = true;
            VideoFrameSource::Options options;
            options.maximumDecodedPixels = maximumFirstFramePixels;
            handles.frames = VideoFileFrameSource::adopt(std::move(handles.input), std::move(handles.format), options);
            handles.framesUnavailable = false;
        }
        if (!handles.frames)
            return std::nullopt;
        const auto bound = [](double side) {
            return static_cast<int>(std::min(side, static_cast<double>(std::numeric_limits<int>::max())));
        };
        RgbaPicture picture;
        if (!handles.frames->readExactPicture(0, { bound(maximumSize.width), bound(maximumSize.height) }, stop, picture))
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
