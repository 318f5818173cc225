#pragma once

#include "platform/fs/Url.h"
#include "platform/geometry/Size.h"
#include "platform/media/MediaFileTracks.h"
#include "platform/media/MediaTime.h"

#include <optional>
#include <stop_token>
#include <vector>

namespace kestrovane {

// What the editor reads of a project's source video before it can show or size it: the first video
// track, the audio tracks, the length and, on request, the stored picture size. A probe never fails:
// whatever cannot be read is absent, and a source that cannot be opened at all gives a probe with no
// track and no length.
struct EditorSourceMediaProbe {
    // The upright picture size, its width ÷ height, whether there is sound, and the length in seconds
    // when the file gives a usable one.
    struct Metrics {
        Size size;
        double aspectRatio = 0;
        bool hasAudio = false;
        std::optional<double> durationSeconds;

        bool operator==(const Metrics&) const = default;
    };

    Url url;
    std::optional<SourceMediaTrack> videoTrack;
    std::vector<SourceMediaTrack> audioTracks;
    std::optional<MediaTime> duration;
    // The video track's stored picture size, before its turn; read only with render metadata.
    std::optional<Size> naturalSize;
    // Clockwise quarter turns that make the pictures upright; read whenever there is a video track.
    std::optional<int> clockwiseQuarterTurns;

    // Opens the source once. Blocks while it reads, so it runs on a worker; a stop ends the read and
    // leaves the probe as empty as an unreadable source.
    static EditorSourceMediaProbe load(const Url& from, bool includeRenderMetadata, std::stop_token = {});

    // From what the probe holds; none without the picture size and turn, or with a size that has no
    // pixels after the turn.
    std::optional<Metrics> metrics() const;
    // As metrics(), reading the picture size from the file again when the probe has none.
    std::optional<Metrics> loadMetrics(std::stop_token = {}) const;
};

}
