#pragma once

#include <QCursor>
#include <QImage>

namespace kestrovane {

// The scissors pointer of split mode: the "SplitModeScissors" picture of the application's images drawn
// into 24 × 31 points, cutting at (12, 15). Without the picture the pointer is the crosshair. Both values
// are made on first use and kept for the life of the process. Main thread only.
namespace SplitModeCursor {

inline constexpr const char* pictureName = "SplitModeScissors";
inline constexpr int width = 24;
inline constexpr int height = 31;
inline constexpr int hotSpotX = 12;
inline constexpr int hotSpotY = 15;

const QImage& image();
const QCursor& cursor();

// What image() and cursor() keep, made afresh from the images folder now at that many pixels per point;
// a null image when the picture is missing or cannot be read.
QImage makeImage(double devicePixelRatio);
QCursor makeCursor(const QImage&);

}

}
