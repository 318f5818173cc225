#pragma once

#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/Size.h"
#include "platform/media/MediaFileTracks.h"
#include "platform/media/MediaTime.h"

#include <QImage>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace kestrovane {

// What an editor reads of a source movie named by a project file, which is outside input: only a
// regular local file is opened, read through our own descriptor (never by name, so no protocol
// prefix reaches FFmpeg), by the container readers the application imports, and with every nested
// open refused, so a playlist or concatenation file cannot reach other files or the network.
struct SourceMediaFile {
    // The first video track that is not a cover picture.
    std::optional<SourceMediaTrack> videoTrack;
    std::vector<SourceMediaTrack> audioTracks;
    // Invalid when the file does not say.
    MediaTime duration;
    // With a video track: its coded size, widened or narrowed by its sample aspect ratio when it has one.
    std::optional<Size> naturalSize;
    // With a video track: the transform of its display matrix that turns the stored picture upright;
    // the identity without a matrix.
    std::optional<AffineTransform> preferredTransform;

    // Comma-separated demuxer names the application imports.
    static const char* const importedContainerFormats;

    // None for anything that is not such a file or cannot be read as one, and when a stop ends the
    // read; never throws.
    static std::optional<SourceMediaFile> read(const std::string& path, std::stop_token = {});

    // The picture at time 0, upright, scaled down with its aspect kept to fit inside the size; none
    // without a video track, on any error, for pictures over the decoder's pixel limit, or on a stop.
    static std::optional<QImage> readFirstFrame(const std::string& path, Size maximumSize, std::stop_token = {});
};

// The display matrix (nine 16.16 and 2.30 fixed-point values, row by row) as the transform that
// turns the stored picture upright; the identity without one.
AffineTransform displayTransformOf(const std::int32_t* displayMatrix);

}
