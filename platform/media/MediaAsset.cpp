#include "platform/media/MediaAsset.h"

#include "platform/media/FormatProbe.h"

#include <algorithm>

namespace kestrovane {

bool MediaTimeRange::isValid() const
{
    return start.isValid() && duration.isValid() && duration.epoch == 0 && duration.value >= 0;
}

MediaTimeRange MediaTimeRange::intersection(const MediaTimeRange& other) const
{
    if (!isValid() || !other.isValid())
        return invalid();
    const MediaTime later = MediaTime::compare(start, other.start) >= 0 ? start : other.start;
    const MediaTime thisEnd = end(), otherEnd = other.end();
    const MediaTime earlier = MediaTime::compare(thisEnd, otherEnd) <= 0 ? thisEnd : otherEnd;
    if (MediaTime::compare(earlier, later) <= 0)
        return { later, MediaTime::zero() };
    return { later, earlier - later };
}

std::vector<MediaAssetTrack> MediaAsset::tracksOf(MediaTrackKind kind) const
{
    std::vector<MediaAssetTrack> matching;
    std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(matching), [&](const auto& track) { return track.kind == kind; });
    return matching;
}

MediaAsset loadMediaAsset(const std::filesystem::path& path)
{
    const auto format = openMovieForReading(path);
    const auto ranges = streamTimeRanges(*format);
    MediaAsset asset;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const auto type = format->streams[index]->codecpar->codec_type;
        const auto kind = type == AVMEDIA_TYPE_VIDEO ? MediaTrackKind::video
            : type == AVMEDIA_TYPE_AUDIO             ? MediaTrackKind::audio
                                                     : MediaTrackKind::other;
        asset.tracks.push_back({ static_cast<int>(index), kind, ranges[index] });
        if (ranges[index].isValid() && MediaTime::compare(ranges[index].end(), asset.duration) > 0)
            asset.duration = ranges[index].end();
    }
    return asset;
}

}
