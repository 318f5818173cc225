#pragma once

#include "app/model/recording/ClickEvent.h"
#include "app/model/recording/CursorSample.h"
#include "app/model/recording/TerminalCursorClickSuppressionTarget.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Size.h"
#include "platform/json/CodingError.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <vector>

namespace kestrovane {

class ParsedJsonDocument;
class StreamedJsonArrays;

// The recorded pointer track of a recording, with the smoothed track and drag stretches derived from
// it. The derived parts are rebuilt from the samples whenever they change, so a recording is always
// consistent; it is a plain value, copied and compared freely and safe to read from any thread.
//
// The samples everyone reads hold the pointer through its pauses with held copies; the recorded
// samples they were made from are kept beside them, because they are what a file holds. Held copies
// written as samples would be held once more on the next read, and a project opened and saved a few
// times would see its track creep towards the clip's end and its file grow with every save.
//
// Distances and speeds are in motion-reference units: a normalised difference scaled by the
// motion reference size.
class CursorRecording {
public:
    // One press during which the pointer was dragged.
    struct DisplayDragSegment {
        std::size_t pressStartIndex = 0;
        double startTime = 0;
        std::optional<double> releaseTime; // none when the track ends while still pressed
        double activationTime = 0;         // when the pointer first moved far enough from the press point
        // The running maximum distance from the release point, in steps of 1/240 s after the release;
        // empty when the track ends pressed or the release point cannot be drawn.
        std::vector<double> releaseProximityMaxDistance;

        bool operator==(const DisplayDragSegment&) const = default;
    };

    // A press or release: the index of the first sample in its new state, and that sample's time.
    struct Edge {
        std::size_t index = 0;
        double timestamp = 0;

        bool operator==(const Edge&) const = default;
    };

    // No one fill may grow a track beyond this many samples. Held copies are cheap to make and a
    // hostile file of sparse stationary samples would otherwise expand by hundreds of times on
    // reading; at 120 Hz the limit is still some 46 hours of track.
    static constexpr std::size_t stationaryFillSampleLimit = 20'000'000;
    static constexpr std::size_t stationaryFillIterationLimit = 5'184'000;
    static constexpr std::size_t releaseProximityProfileLength = 205;

    // An empty track.
    CursorRecording() = default;
    // Keeps the rate, sizes and display height and the given samples as the recorded ones; the samples
    // shown are those gap-filled (with no end time), held to timelineEndTime when one is given (as
    // fillStationaryGaps would do next), then smoothed, and the drag segments are derived from them.
    CursorRecording(double sampleRate, Size recordingSize, Size motionReferenceSize, std::optional<double> referenceDisplayHeight,
        std::vector<CursorSample> samples, std::optional<double> timelineEndTime = std::nullopt);

    double sampleRate() const { return m_sampleRate; }
    Size recordingSize() const { return m_recordingSize; }
    Size motionReferenceSize() const { return m_motionReferenceSize; }
    std::optional<double> referenceDisplayHeight() const { return m_referenceDisplayHeight; }
    // The track with its held copies: what drawing and analysis read.
    const std::vector<CursorSample>& samples() const { return m_samples; }
    // The samples the recording was built from, without the held copies: what encode writes.
    const std::vector<CursorSample>& recordedSamples() const { return m_recordedSamples ? *m_recordedSamples : m_samples; }
    const std::vector<CursorSample>& smoothedSamples() const { return m_smoothedSamples; }
    const std::vector<DisplayDragSegment>& displayDragSegments() const { return m_displayDragSegments; }

    bool operator==(const CursorRecording&) const = default;

    // Reading builds the recording from what it read, so the samples pass through the gap filling and
    // the derived tracks are made again; writing writes the recorded samples, so reading and writing
    // without a change gives the same file again. Files of older releases hold held copies as samples:
    // they read as recorded samples and are written back as they were. "recordingSize" is also
    // accepted in its older object form; it is always written as [width, height]. The samples may be
    // kept aside by the parse of `document`, and streamed into `streamed` when writing (see
    // ParsedJsonDocument). A timeline end time is passed on to the constructor.
    //
    // Sample times are read as they stand, even where they go backwards: refusing them would refuse
    // the whole project, and a track that a clock step or an older release left out of order still
    // belongs to a project that must open. Lookups on such a stretch still land on a sample of the
    // track (a bisection never leaves it), the gap filling adds nothing there, and the zoom analysis
    // puts its own copy in time order.
    static CursorRecording decode(const nlohmann::json&, const CodingPath& = {}, const ParsedJsonDocument* document = nullptr,
        std::optional<double> timelineEndTime = std::nullopt);
    static nlohmann::json encode(const CursorRecording&, const CodingPath& = {}, StreamedJsonArrays* streamed = nullptr);

    // Holds the pointer through pauses, up to the timeline's end, always from the recorded samples: a
    // held copy is never held once more, so filling again to the same end changes nothing. Filling
    // never takes held copies away; unless it adds some, nothing at all changes (the derived tracks
    // are kept as they are).
    void fillStationaryGaps(std::optional<double> timelineEndTime);

    static std::vector<CursorSample> stationaryGapFilledSamples(const std::vector<CursorSample>&, double sampleRate,
        Size motionReferenceSize, std::optional<double> timelineEndTime, std::size_t sampleLimit = stationaryFillSampleLimit);
    // How many held copies stationaryGapFilledSamples would add.
    static std::size_t stationaryGapFillCount(const std::vector<CursorSample>&, double sampleRate, Size motionReferenceSize,
        std::optional<double> timelineEndTime, std::size_t sampleLimit = stationaryFillSampleLimit);
    static std::size_t stationaryFillIterationBound(double gapSeconds, double fillStep);

    // Position and pressed state of a sample list at a time: held before the first sample and after the
    // last, blended in between with the earlier sample's pressed state.
    static std::optional<CursorPosition> interpolatedRawPosition(const std::vector<CursorSample>&, double time);
    // The same for a smoothed track; the pressed state switches halfway between two samples.
    static std::optional<CursorPosition> interpolatedTrackPosition(double time, const std::vector<CursorSample>& track);
    // interpolatedRawPosition once the index of the last sample at or before the time is known (0 when
    // there is none).
    static CursorPosition rawPositionFrom(const std::vector<CursorSample>&, std::size_t index, double time);
    // interpolatedTrackPosition at or beyond either end of a non-empty track; none in between.
    static std::optional<CursorPosition> trackEndPosition(const std::vector<CursorSample>& track, double time);
    // interpolatedTrackPosition between the two neighbouring samples around the time.
    static CursorPosition trackPositionBetween(const CursorSample& before, const CursorSample& after, double time);
    // Whether no sample's time is earlier than the one before it (nor NaN): what lookups from a hint
    // (CursorTrackReader) need to give the answers of a search of the whole track.
    bool samplesInTimeOrder() const { return m_samplesInTimeOrder; }
    bool smoothedSamplesInTimeOrder() const { return m_smoothedSamplesInTimeOrder; }
    // The position clamped into the unit square when it lies within two reference units of it.
    static std::optional<CursorPosition> renderablePosition(const std::optional<CursorPosition>&, Size motionReferenceSize);

    CursorKind cursorKind(double time) const;

    // Clicks and the click animation.
    std::vector<ClickEvent> clickEvents() const;
    std::vector<ClickEvent> visualClickEvents(bool motionSmoothingEnabled) const;
    double clickInteractionDepth(double time) const;
    std::optional<Edge> latestPressEdge(std::ptrdiff_t endingAt, double notBefore) const;
    std::optional<Edge> latestReleaseEdge(std::ptrdiff_t endingAt, double notBefore) const;
    double renderedVelocity(double time, double window) const;
    double clickVisualAlignmentAttenuation(double time) const;

    // Where to draw the cursor, clamped into the unit square; none when it is not drawn.
    std::optional<CursorPosition> cursorDisplayRenderablePosition(double time, bool motionSmoothingEnabled) const;
    // The drag and release correction of a smoothed position; none when no correction applies.
    std::optional<Point> dragAlignedDisplayPosition(double time, Point smoothed) const;

    static std::vector<DisplayDragSegment> makeDisplayDragSegments(const std::vector<CursorSample>&, Size motionReferenceSize);
    static std::vector<double> makeReleaseProximityProfile(const std::vector<CursorSample>&, double releaseTime, Size motionReferenceSize);
    static double dragReleaseProximityGate(const DisplayDragSegment&, double release, double upTo);
    static double dragReleaseTimeGate(double time, double release, double nextStart);

    // A copy without the final press when it matches the target; otherwise an unchanged copy.
    CursorRecording suppressingTerminalClick(const TerminalCursorClickSuppressionTarget&) const;

private:
    void deriveTracks();
    // The recorded samples with their pauses filled and held to the timeline's end; none when that adds
    // no held copy.
    static std::optional<std::vector<CursorSample>> withHeldCopies(const std::vector<CursorSample>& recorded, double sampleRate,
        Size motionReferenceSize, std::optional<double> timelineEndTime);
    // The smoothed position, except where the raw pointer has left the recorded area.
    std::optional<CursorPosition> shownPosition(double time) const;
    std::optional<CursorPosition> rawPosition(double time) const { return interpolatedRawPosition(m_samples, time); }
    std::optional<Edge> latestEdge(bool pressed, std::ptrdiff_t endingAt, double notBefore) const;
    std::optional<Point> releaseAlignedPosition(const DisplayDragSegment&, double time, Point smoothed, double nextStart) const;

    double m_sampleRate = 0;
    Size m_recordingSize;
    Size m_motionReferenceSize;
    std::optional<double> m_referenceDisplayHeight;
    std::vector<CursorSample> m_samples;
    // None when the filling added nothing: the samples are then the recorded ones, and a track sampled
    // without pauses is not held twice.
    std::optional<std::vector<CursorSample>> m_recordedSamples;
    std::vector<CursorSample> m_smoothedSamples;
    std::vector<DisplayDragSegment> m_displayDragSegments;
    bool m_samplesInTimeOrder = true;
    bool m_smoothedSamplesInTimeOrder = true;
};

}
