#pragma once

#include "platform/media/core/BgraFrame.h"
#include "platform/media/core/MediaComposition.h"
#include "platform/media/readers/CompositionVideoReader.h"
#include "platform/media/core/MediaTime.h"

#include <QImage>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {


// The picture given for one requested time: the decoded frame nearest to it, stamped with its own
// composition time, or the reason there is none.
struct GeneratedVideoFrame {
    MediaTime requestedTime;
    MediaTime actualTime;
    QImage image;
    // Set when no picture could be given: the reader's error, or MediaError::invalidTime when no frame
    // lies within the tolerance of the requested time and none is on screen at it.
    std::exception_ptr error;

    bool succeeded() const { return !error; }
};

// Pictures of a composition video track for a list of ascending times, one at a time and in order. The
// track is read forward once: each request takes the frame nearest to its time within ± the
// tolerance, else the frame still on screen at its time (up to the track's end), and a frame may serve
// neighbouring requests.
// At most two decoded frames are held.
class CompositionFrameGenerator {
public:
    // Throws MediaError when the track cannot be opened. With a maximum dimension the pictures are
    // scaled down to fit a square of that side, keeping their aspect.
    static std::unique_ptr<CompositionFrameGenerator> open(const CompositionTrack&, std::vector<MediaTime> requestedTimes, MediaTime tolerance,
        std::optional<int> maximumDimension = std::nullopt);
    ~CompositionFrameGenerator();

    // The picture for the next requested time; none after the last one, or after cancelAll().
    std::optional<GeneratedVideoFrame> next();
    // Drops the requests not yet served.
    void cancelAll();

private:
    // Held at the served size, converted and reduced in one step: a frame no request can take holds
    // no picture, so the frames read past cost no conversion.
    struct DecodedFrame {
        MediaTime time;
        std::shared_ptr<const BgraFrame> picture;
    };

    CompositionFrameGenerator(std::unique_ptr<CompositionVideoReader>, std::vector<MediaTime> requestedTimes, MediaTime tolerance,
        std::optional<int> maximumDimension, MediaTime trackEnd);
    // Reads on until the frame ahead lies after `time`; false when the reader failed.
    bool advancePast(MediaTime time);
    std::optional<DecodedFrame> readFrame();
    std::optional<DecodedFrame> nearestWithinTolerance(MediaTime time) const;
    // The frame still on screen at `time` when none lies within the tolerance: the last one before it,
    // while a later frame or the track's end shows the picture held still (a screen recording writes a
    // frame only when the screen changes).
    std::optional<DecodedFrame> frameOnScreenAt(MediaTime time) const;
    // Whether a frame at `time`, the next one coming at `next`, lies within the tolerance of a request
    // not yet served or is the picture on screen at one: only those are converted, the others are read
    // past as decoded.
    bool mayServe(const MediaTime& time, const std::optional<MediaTime>& next) const;
    static bool isWithin(double frameSeconds, double requestedSeconds, double toleranceSeconds);
    // The size of a picture as served: within the maximum dimension when there is one.
    PictureSize servedSize(int width, int height) const;

    std::unique_ptr<CompositionVideoReader> m_reader;
    std::vector<MediaTime> m_requestedTimes;
    std::size_t m_nextRequest = 0;
    MediaTime m_tolerance;
    std::optional<int> m_maximumDimension;
    // Where the track's last segment ends on the composition's timeline.
    MediaTime m_trackEnd;
    std::optional<DecodedFrame> m_behind;
    std::optional<DecodedFrame> m_ahead;
    bool m_readerEnded = false;
    std::exception_ptr m_readerError;
};

}
