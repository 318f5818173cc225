#pragma once

#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/Size.h"
#include "platform/media/core/FFmpegHandles.h"
#include "platform/media/core/MediaFileTracks.h"
#include "platform/media/core/MediaTime.h"
#include "platform/media/core/StoppableFileInput.h"

#include <QImage>

#include <memory>
#include <mutex>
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

    // Also a stop requested while the file is opened and probed gives none.
    class Open;
};

// One open of a source movie serving everything read of it: its description at once, its first picture
// later through the same descriptor and demuxer. Shared between the copies of what holds it and safe to
// use from any thread: reads take turns.
class SourceMediaFile::Open {
public:
    // None for anything that is not such a file or cannot be read as one, and when a stop ends the
    // read; never throws.
    static std::shared_ptr<Open> open(const std::string& path, std::stop_token = {});

    ~Open();
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;

    const SourceMediaFile& description() const { return m_description; }

    // The picture at time 0, upright, scaled down with its aspect kept to fit inside the size; none
    // without a video track, on any error, for pictures over the decoder's pixel limit, or on a stop.
    std::optional<QImage> readFirstFrame(Size maximumSize, std::stop_token = {});

private:
    struct Handles;
    Open(SourceMediaFile, std::unique_ptr<Handles>);

    const SourceMediaFile m_description;
    std::mutex m_lock;
    std::unique_ptr<Handles> m_handles;
};

// Opens and probes the reader's file, a regular file, with the imported demuxers only and every
// nested open refused, under the probe's allocation cap; none on any failure and when a stop ends the
// open. FFmpeg's result of a failed open goes to `failure` when given (0 for a stop).
FormatContextPointer openImportedFormat(StoppableFileInput&, const std::stop_token&, int* failure = nullptr);

// A source movie opened for decoding: the reader, and the demuxer reading through it (declared after
// it, so closed first).
struct OpenedSourceMedia {
    std::unique_ptr<StoppableFileInput> input;
    FormatContextPointer format;
};

// Opens a source movie as SourceMediaFile says: a regular local file only, read through our own
// descriptor by the imported demuxers with every nested open refused. Throws MediaError (openFailed).
OpenedSourceMedia openSourceMediaForDecoding(const std::string& path);

// The display matrix (nine 16.16 and 2.30 fixed-point values, row by row) as the transform that
// turns the stored picture upright; the identity without one.
AffineTransform displayTransformOf(const std::int32_t* displayMatrix);

}
