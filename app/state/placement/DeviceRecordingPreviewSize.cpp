#include "app/state/placement/DeviceRecordingPreviewSize.h"

#include <algorithm>

namespace kestrovane::DeviceRecordingPreviewSize {

std::optional<Size> fitting(double pictureWidth, double pictureHeight)
{
    if (!(pictureWidth >= 1) || !(pictureHeight >= 1))
        return std::nullopt;
    const double fitted = height * pictureWidth / pictureHeight;
    return Size { std::clamp(fitted, minimumWidth, maximumWidth), height };
}

}
