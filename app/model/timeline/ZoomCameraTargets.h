#pragma once

#include "app/model/recording/ClickEvent.h"
#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// What the zoom analysis and the camera planner record inside a span. Times are absolute source times;
// positions and sizes are fractions of the frame, origin top-left. Every key is required and nothing is
// clamped, so values outside the frame read and write as they are.

// One click the camera is aimed at: the same record, and the same JSON, as a recorded click.
using ClickTarget = ClickEvent;

// An area of the frame found active at a moment.
struct FocusRegion {
    double timestamp = 0;
    double centerX = 0;
    double centerY = 0;
    double width = 0;
    double height = 0;

    static FocusRegion decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const FocusRegion&, const CodingPath& = {});

    bool operator==(const FocusRegion&) const = default;
};

// One camera state; serves for planned keyframes and for follow-path samples alike.
struct CameraKeyframe {
    double timestamp = 0;
    double centerX = 0;
    double centerY = 0;
    // Magnification: 1 shows the whole frame.
    double scale = 1;

    static CameraKeyframe decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const CameraKeyframe&, const CodingPath& = {});

    bool operator==(const CameraKeyframe&) const = default;
};

}
