#pragma once

#include "platform/media/BgraFrame.h"
#include "platform/media/MediaComposition.h"

#include <memory>
#include <optional>

namespace kestrovane {

// One decoded picture of a composition's video track.
struct CompositionVideoFrame {
    // In composition time: the segment's start plus the frame's distance from the source start at the
    // segment's speed.
    MediaTime presentationTime;
    // On the source stream's own clock.
    MediaTime sourceTime;
    int width = 0;
    int height = 0;
    // The picture as stored (not turned upright), when the reader was asked for pictures; frames come
    // from a pool and go back to it when released.
    std::shared_ptr<const BgraFrame> picture;
};

// Decodes the frames of a composition video track in composition order: each segment's source is sought
// to its start and decoded forward, frames before the start and from the end on are left out, and each
// kept frame is stamped in composition time. One demuxer and decoder for the reader's life.
class CompositionVideoReader {
public:
    // Throws MediaError: openFailed, noVideoStream (the track's stream is not video), unsupportedCodec.
    // With `decodesPictures` each frame carries its picture in BGRA.
    static std::unique_ptr<CompositionVideoReader> open(const CompositionTrack&, bool decodesPictures = false);
    ~CompositionVideoReader();

    // The next frame, or none after the last segment. Throws MediaError (seekFailed, decodeFailed)
    // when the source cannot be read on.
    std::optional<CompositionVideoFrame> readNextFrame();

    struct State;

private:
    explicit CompositionVideoReader(std::unique_ptr<State>);

    std::unique_ptr<State> m_state;
};

}
