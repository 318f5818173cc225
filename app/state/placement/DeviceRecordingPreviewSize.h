#pragma once

#include "platform/geometry/Size.h"

#include <optional>

namespace kestrovane::DeviceRecordingPreviewSize {

// The device recording's live preview is always this high, its width following the picture.
inline constexpr double height = 320;
inline constexpr double minimumWidth = 120;
inline constexpr double maximumWidth = 480;

// The preview's size in points for a picture of the size in pixels; none for a size below 1.
std::optional<Size> fitting(double pictureWidth, double pictureHeight);

}
