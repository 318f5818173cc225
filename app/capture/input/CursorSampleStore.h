#pragma once

#include "app/capture/input/CursorGeometryTimeline.h"
#include "app/model/recording/CursorKind.h"
#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/CursorVideoTiming.h"
#include "app/model/recording/HostTimeCursorSample.h"
#include "platform/geometry/Size.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace kestrovane {

// Everything one cursor-tracking run collects: the recording rectangle over time, the sizes the finished
// recording carries, the buttons held and the cursor kind shown, and the raw samples on the host clock.
// It is not thread-safe: the tracker gives each run's store one serial owner, so that the polling loop,
// the kind loop, the input events and the sidecar drains reach it one at a time, in arrival order.
class CursorSampleStore {
public:
    struct Configuration {
        Rect recordingRect;
        std::optional<std::uint32_t> trackingDisplayID;
        double sampleRate = 120;
        // The recording rectangle's size when none is given.
        std::optional<Size> motionReferenceSize;
        std::optional<double> referenceDisplayHeight;
    };

    explicit CursorSampleStore(const Configuration&);

    CursorGeometryTimeline geometry;
    std::optional<std::uint32_t> trackingDisplayID;
    double sampleRate;
    Size recordingSize;
    Size motionReferenceSize;
    std::optional<double> referenceDisplayHeight;
    bool isMousePressed = false;
    std::set<int> pressedButtonNumbers;
    CursorKind cachedCursorKind = CursorKind::pointer;

    // Adds at most one sample: the location normalised to the rectangle in effect at the time, with the
    // current pressed flag and kind. A location the geometry cannot normalise is dropped; a time before
    // the last sample's is raised to it, as the input paths stamp their times before they reach here.
    void recordSample(const Point& mouseLocation, double at);

    // A press (true) or a release of one button; the pressed flag holds while any button is down.
    void applyButton(int buttonNumber, bool pressed);

    // The samples not returned before, in order; the store keeps them.
    std::vector<HostTimeCursorSample> drainUnexported();

    // The samples on the movie timeline of the given segments, as the finished recording.
    CursorRecording finish(const std::vector<CursorVideoSegmentTiming>& videoSegments) const;

    const std::vector<HostTimeCursorSample>& samples() const { return m_samples; }

private:
    std::vector<HostTimeCursorSample> m_samples;
    std::size_t m_exportedSampleCount = 0;
};

}
