#include "platform/playback/PreviewPlayerItem.h"

#include <utility>

namespace kestrovane {

PreviewPlayerItem::PreviewPlayerItem(MediaComposition composition)
    : m_asset(std::move(composition))
{
}

PreviewPlayerItem::PreviewPlayerItem(SourceFile file)
    : m_asset(std::move(file))
{
}

AffineTransform PreviewPlayerItem::orientation() const
{
    if (const auto* file = std::get_if<SourceFile>(&m_asset))
        return file->orientation;
    // A composition's first track is its video track, however empty it is.
    const auto& tracks = std::get<MediaComposition>(m_asset).tracks;
    return tracks.empty() ? AffineTransform::identity() : tracks.front().preferredTransform;
}

void PreviewPlayerItem::setAudioMix(std::optional<AudioMix> audioMix)
{
    m_audioMix = std::move(audioMix);
}

}
