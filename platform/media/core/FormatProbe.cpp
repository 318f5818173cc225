#include "platform/media/core/FormatProbe.h"

#include "platform/fs/PosixError.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/core/ProbeAllocationCap.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>
#include <limits>

namespace kestrovane {

namespace {

MediaTime streamTime(std::int64_t value, AVRational timeBase)
{
    if (timeBase.num == 1)
        return MediaTime::make(value, timeBase.den);
    // Rare time bases such as 1001/30000 are moved onto a whole-tick scale first.
    return MediaTime::make(av_rescale_q(value, timeBase, { 1, timeBase.den }), timeBase.den);
}

bool headerGivesLength(const AVStream& stream)
{
    return stream.duration != AV_NOPTS_VALUE && stream.duration > 0;
}

}

namespace {

// The container a demuxer recognises in the first bytes of the regular file at `url` by their content
// alone (the name does not count); none when no demuxer is sure of it, or the file is no regular file
// (a pipe's bytes are read once, by the open itself).
const AVInputFormat* recognisedContainer(const std::string& url)
{
    constexpr std::string_view filePrefix = "file:";
    const std::string path = url.substr(url.starts_with(filePrefix) ? filePrefix.size() : 0);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    constexpr std::size_t probedBytes = 4096;
    std::vector<unsigned char> bytes(probedBytes + AVPROBE_PADDING_SIZE, 0);
    struct stat status {};
    ssize_t count = -1;
    if (::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode))
        count = ::pread(descriptor, bytes.data(), probedBytes, 0);
    ::close(descriptor);
    if (count <= 0)
        return nullptr;
    AVProbeData probe {};
    probe.filename = "";
    probe.buf = bytes.data();
    probe.buf_size = static_cast<int>(count);
    int score = 0;
    const AVInputFormat* format = av_probe_input_format3(&probe, 1, &score);
    return score > AVPROBE_SCORE_RETRY ? format : nullptr;
}

}

// Under the probe's allocation cap, running out of memory means the file asked for more than the cap
// in one piece: its header declares tables no movie has. A file whose container is recognised but
// does not open is a damaged movie; any other is no movie FFmpeg reads.
MediaError mediaOpenFailure(const std::string& url, const std::string& what, int result)
{
    if (result == AVERROR(ENOMEM))
        return MediaError(MediaError::Code::damaged,
            what + ": the file declares more than " + std::to_string(ProbeAllocationCap::largestAllocation >> 20) + " MiB of tables",
            std::make_shared<PosixError>(ENOMEM, what));
    if (result == AVERROR_INVALIDDATA || result == AVERROR_EOF) {
        if (const AVInputFormat* container = recognisedContainer(url)) {
            const auto reason = MediaError::fromFFmpeg(MediaError::Code::damaged, what, result);
            return MediaError(MediaError::Code::damaged, reason.details().at("detail") + " (" + container->name + ")");
        }
    }
    return MediaError::fromFFmpeg(MediaError::Code::openFailed, what, result);
}

namespace {

// Opens `url` into `format` (allocated by FFmpeg when null) and probes its streams. Nested names a
// demuxer may open (a playlist's entries) can only be local files.
FormatContextPointer openProbedInput(AVFormatContext* format, const std::string& url)
{
    // The header and the first packets are read under the cap: that is where a file's declared
    // lengths turn into allocations.
    ProbeAllocationCap cap;
    AVDictionary* openOptions = nullptr;
    av_dict_set(&openOptions, "protocol_whitelist", "file", 0);
    // On failure FFmpeg frees a context it was given, but never a reader of our own.
    int result = avformat_open_input(&format, url.c_str(), nullptr, &openOptions);
    av_dict_free(&openOptions);
    if (result < 0)
        throw mediaOpenFailure(url, "media file open", result);
    FormatContextPointer owned(format);
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
        throw mediaOpenFailure(url, "media stream probe", result);
    return owned;
}

AVFormatContext* allocatedContext(const AVIOInterruptCB& interrupt)
{
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        throw MediaError(MediaError::Code::openFailed, ffmpegErrorText(AVERROR(ENOMEM)));
    format->interrupt_callback = interrupt;
    return format;
}

}

FormatContextPointer openLocalMediaFile(const std::string& path, const AVIOInterruptCB* interrupt)
{
    // Only the local file itself: the "file:" prefix keeps a name with a colon from reading as another
    // protocol.
    return openProbedInput(interrupt ? allocatedContext(*interrupt) : nullptr, "file:" + path);
}

FormatContextPointer openLocalMediaInput(AVIOContext& input, const std::string& path, const AVIOInterruptCB& interrupt)
{
    AVFormatContext* format = allocatedContext(interrupt);
    format->pb = &input;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name only resolves the names a playlist-like file refers to, as for a file opened by name.
    return openProbedInput(format, "file:" + path);
}

std::vector<MediaTimeRange> streamTimeRanges(AVFormatContext& format)
{
    std::vector<MediaTimeRange> ranges(format.nb_streams);
    bool needsScan = false;
    for (unsigned index = 0; index < format.nb_streams; ++index) {
        const AVStream& stream = *format.streams[index];
        if (!headerGivesLength(stream)) {
            needsScan = true;
            continue;
        }
        const std::int64_t start = stream.start_time == AV_NOPTS_VALUE ? 0 : stream.start_time;
        ranges[index] = { streamTime(start, stream.time_base), streamTime(stream.duration, stream.time_base) };
    }
    if (!needsScan)
        return ranges;

    constexpr auto none = std::numeric_limits<std::int64_t>::max();
    std::vector<std::pair<std::int64_t, std::int64_t>> spans(format.nb_streams, { none, std::numeric_limits<std::int64_t>::min() });
    PacketPointer packet(av_packet_alloc());
    if (!packet)
        return ranges;
    while (av_read_frame(&format, packet.get()) >= 0) {
        const auto index = static_cast<unsigned>(packet->stream_index);
        if (index < spans.size() && packet->pts != AV_NOPTS_VALUE) {
            spans[index].first = std::min(spans[index].first, packet->pts);
            spans[index].second = std::max(spans[index].second, packet->pts + std::max<std::int64_t>(packet->duration, 0));
        }
        av_packet_unref(packet.get());
    }
    for (unsigned index = 0; index < format.nb_streams; ++index) {
        const auto [first, end] = spans[index];
        if (headerGivesLength(*format.streams[index]) || first == none || end < first)
            continue;
        const AVRational timeBase = format.streams[index]->time_base;
        ranges[index] = { streamTime(first, timeBase), streamTime(end - first, timeBase) };
    }
    return ranges;
}

const std::int32_t* displayMatrixOf(const AVStream& stream)
{
#if LIBAVFORMAT_VERSION_MAJOR >= 61
    const AVPacketSideData* sideData
        = av_packet_side_data_get(stream.codecpar->coded_side_data, stream.codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    if (!sideData || sideData->size < 9 * sizeof(std::int32_t))
        return nullptr;
    return reinterpret_cast<const std::int32_t*>(sideData->data);
#else
    std::size_t size = 0;
    const std::uint8_t* data = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(std::int32_t))
        return nullptr;
    return reinterpret_cast<const std::int32_t*>(data);
#endif
}

}
