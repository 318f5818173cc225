#pragma once

#include "app/model/coding/RGBAColor.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "platform/geometry/Rect.h"

#include <optional>

namespace kestrovane {

// The choice between a style and its flat variant.
enum class DeviceFrameLook { realistic, flat };

template<>
struct EnumRawValues<DeviceFrameLook> {
    static constexpr std::string_view typeName = "DeviceFrameLook";
    static constexpr RawValueCase<DeviceFrameLook> cases[] = {
        { DeviceFrameLook::realistic, "realistic" },
        { DeviceFrameLook::flat, "flat" },
    };
};

// The orientations offered to the user; `automatic` is only ever stored.
inline constexpr DeviceFrameOrientation selectableDeviceFrameOrientations[] = { DeviceFrameOrientation::portrait, DeviceFrameOrientation::landscape };

// Which corners of the screen opening are rounded.
enum class DeviceFrameScreenCorners { all, bottomOnly };

// A frame's fixed geometry in its own design units (origin top-left, y downwards).
struct DeviceFrameMetrics {
    Size frameSize;
    Rect screenRect;
    double screenCornerRadius = 0;
    DeviceFrameScreenCorners screenCorners = DeviceFrameScreenCorners::all;
    double outerCornerRadius = 0;

    bool operator==(const DeviceFrameMetrics&) const = default;
};

// Whether the picture overflows the opening in fill mode, so that the content offset can move it.
struct DeviceFrameOffsetAvailability {
    bool canOffsetX = false;
    bool canOffsetY = false;

    bool operator==(const DeviceFrameOffsetAvailability&) const = default;
};

bool isBrowser(DeviceFrameStyle);
// Browser and desktop frames: window chrome that always fills its opening with the picture.
bool isWindowFrame(DeviceFrameStyle);
bool isDarkVariant(DeviceFrameStyle);
// What shows around a fitted picture in the screen opening: white in light window frames, near black
// in dark ones, black in devices.
RGBAColor letterboxColor(DeviceFrameStyle);

// `portrait` or `landscape`: stored choices as they are; `automatic` is landscape only for tablets
// with content at least as wide as high.
DeviceFrameOrientation resolvedOrientation(DeviceFrameOrientation, DeviceFrameStyle, Size contentSize);

// None for `none`, and for browser and desktop frames without a positive content size.
std::optional<DeviceFrameMetrics> deviceFrameMetrics(DeviceFrameStyle, Size contentSize, DeviceFrameOrientation);

// The frame size at which the content shows at its full pixel size.
std::optional<Size> nativeFrameSize(DeviceFrameStyle, Size contentSize, DeviceFrameOrientation);

// A frame laid out on the canvas.
struct DeviceFrameLayout {
    Rect frameRect;
    Rect screenRect;
    double screenCornerRadius = 0;
    DeviceFrameScreenCorners screenCorners = DeviceFrameScreenCorners::all;
    double outerCornerRadius = 0;

    // The content fitted inside the rectangle and centred on it; the rectangle itself when either size
    // has no area.
    static Rect contentFitRect(Size contentSize, const Rect& rect);
    static DeviceFrameOffsetAvailability contentOffsetAvailability(DeviceFrameStyle, Size contentSize, DeviceFrameOrientation);

    bool operator==(const DeviceFrameLayout&) const = default;
};

}
