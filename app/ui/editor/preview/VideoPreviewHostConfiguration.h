#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/ContentBorderRecipe.h"
#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane {

// What the preview canvas tells the video preview host on every update: the canvas and content sizes,
// the device frame, the corners, the border, the crop and the shadow. Lengths are points; the content
// size is at canvas scale 1. Two values differ when any field differs, a NaN field included.
struct VideoPreviewHostConfiguration {
    Size canvasSize;
    Size contentSize;
    DeviceFrameStyle deviceFrameStyle = DeviceFrameStyle::none;
    DeviceFrameContentFit deviceFrameContentFit = DeviceFrameContentFit::fill;
    DeviceFrameOrientation deviceFrameOrientation = DeviceFrameOrientation::portrait;
    DeviceFrameColorway deviceFrameColorway = DeviceFrameColorway::standard;
    double deviceFrameContentOffsetX = 0;
    double deviceFrameContentOffsetY = 0;
    DeviceFrameTilt deviceFrameTilt = DeviceFrameTilt::none;
    double cardCornerRadius = 0;
    double contentCornerRadius = 0;
    double borderWidth = 0;
    RGBAColor borderColor;
    // Absent: a single stroke of the border width and colour.
    std::optional<ContentBorderRecipe> borderRecipe;
    // The normalised crop of the source frame, y down.
    std::optional<Rect> sourceCropRect;
    bool shadowEnabled = false;
    double shadowOpacity = 0;
    double shadowRadius = 0;
    double shadowOffsetY = 0;

    bool operator==(const VideoPreviewHostConfiguration&) const = default;
};

}
