#pragma once

#include <QImage>

namespace kestrovane {

// Our one pixel layout: 32-bit ARGB with premultiplied alpha, origin at the top-left corner. Every
// kernel here reads and writes it; other layouts are converted once at the edge.
inline constexpr QImage::Format imagePixelFormat = QImage::Format_ARGB32_Premultiplied;
// Bytes of one pixel in that layout, as the kernels step through a row.
inline constexpr int imageChannelCount = 4;

// The image in our pixel layout, shared (not copied) when it already is. A null image stays null; a
// conversion that cannot allocate gives a null image too.
QImage inImagePixelFormat(const QImage&);

}
