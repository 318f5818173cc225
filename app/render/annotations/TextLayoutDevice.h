#pragma once

#include <QImage>

namespace kestrovane {

// Text is laid out against (and drawn into) images of 72 dots per inch, so that a font's point size
// is its pixel size on every image we draw into, whatever the screen's resolution.
inline constexpr int textLayoutDotsPerMeter = 2835;

inline QImage textLayoutDevice()
{
    QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDotsPerMeterX(textLayoutDotsPerMeter);
    device.setDotsPerMeterY(textLayoutDotsPerMeter);
    return device;
}

}
