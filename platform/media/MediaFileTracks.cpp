#include "platform/media/MediaFileTracks.h"

#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaError.h"

#include <algorithm>
#include <climits>

namespace kestrovane {

FormatContextPointer openLocalMediaFile(const std::string& path)
{
    // Only the local file itself: the "file:" prefix keeps a name with a colon from reading as another
    // protocol, and the protocol list keeps a playlist-like file from reaching anything else.
    std::string url = "file:" + path;
    AVDictionary* openOptions = nullptr;
    av_dict_set(&openOptions, "protocol_whitelist", "file", 0);
    AVFormatContext* format = nullptr;
    int result = avformat_open_input(&format, url.c_str(), nullptr, &openOptions);
    av_dict_free(&openOptions);
    if (result < 0)
        throw MediaError(MediaError::Code::openFailed, ffmpegErrorText(result));
    FormatContextPointer owned(format);
    result = avformat_find_stream_info(format, nullptr);
    if (result < 0)
        throw MediaError(MediaError::Code::openFailed, ffmpegErrorText(result));
    return owned;
}

namespace {

MediaTime streamTime(std::int64_t value, AVRational timeBase)
{
    if (value == AV_NOPTS_VALUE || timeBase.num <= 0 || timeBase.den <= 0)
        return MediaTime::invalid();
    // Time bases of 1/den are the rule; others are brought to one in microseconds.
    if (timeBase.num == 1)
        return MediaTime::make(value, timeBase.den);
    return MediaTime::make(av_rescale_q(value, timeBase, AVRational { 1, 1000000 }), 1000000);
}

}

MediaFileTracks MediaFileTracks::load(const std::string& path)
{
    auto format = openLocalMediaFile(path);
    MediaFileTracks file;
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
        file.duration = MediaTime::make(format->duration, AV_TIME_BASE);
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVStream* stream = format->streams[index];
        const auto type = stream->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)
            continue;
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        SourceMediaTrack track;
        track.kind = type == AVMEDIA_TYPE_VIDEO ? SourceMediaTrack::Kind::video : SourceMediaTrack::Kind::audio;
        track.path = path;
        track.streamIndex = static_cast<int>(index);
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        track.timeRange = { streamTime(start, stream->time_base), streamTime(stream->duration, stream->time_base) };
        file.tracks.push_back(std::move(track));
    }
    return file;
}

std::vector<SourceMediaTrack> MediaFileTracks::tracksOfKind(SourceMediaTrack::Kind kind) const
{
    std::vector<SourceMediaTrack> matching;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(matching), [kind](const auto& track) { return track.kind == kind; });
    return matching;
}

}
