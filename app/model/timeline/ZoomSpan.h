#pragma once

#include "app/model/coding/PersistedEnumRawValue.h"
#include "app/model/timeline/ZoomCameraTargets.h"
#include "app/model/timeline/ZoomMode.h"
#include "platform/geometry/Point.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrovane {

// One stretch of a recording during which the output is magnified. Times are seconds of source time;
// positions are fractions of the frame. Values are stored as read: the zoom code clamps what it uses.
//
// An absent list and an empty one are different values and are written back as they were. A mode or
// plan source written by a newer release reads as `manual` or `authored` and is remembered in
// `unknownRawValues`, so that it is written back while the field still holds that stand-in.
class ZoomSpan {
public:
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    double zoomLevel = 1;
    ZoomMode mode = ZoomMode::automatic;
    // The camera centre of a manual span; readers use the frame centre when it is absent.
    std::optional<Point> manualCenter;
    // The camera cuts into and out of the span instead of animating.
    bool instantAnimation = false;
    std::optional<std::vector<ClickTarget>> clickTargets;
    std::optional<std::vector<FocusRegion>> focusRegions;
    std::optional<std::vector<CameraKeyframe>> cameraKeyframes;
    std::optional<std::vector<CameraKeyframe>> followPathSamples;
    // Version of the planner that made the camera data; stored, not interpreted here.
    std::optional<std::int64_t> cameraPlanVersion;
    PersistedEnumRawValueTable unknownRawValues;

    const std::optional<CameraPlanSource>& cameraPlanSource() const { return m_cameraPlanSource; }
    // A different value forgets the remembered unrecognised source for good; the same value keeps it.
    void setCameraPlanSource(std::optional<CameraPlanSource>);

    // The span still stands in for camera behaviour that only a newer release understands, so edits
    // should shift and trim its camera data rather than regenerate it.
    bool hasUnknownCameraBehavior() const;

    // Fails on a missing required member or a wrong type, naming the member; nothing is defaulted.
    static ZoomSpan decode(const nlohmann::json&, const CodingPath& = {});
    // Writes the thirteen members; a non-finite number fails with invalidValue and nothing is returned.
    static nlohmann::json encode(const ZoomSpan&, const CodingPath& = {});

    bool operator==(const ZoomSpan&) const = default;

private:
    std::optional<CameraPlanSource> m_cameraPlanSource;
};

}
