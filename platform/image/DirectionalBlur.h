#pragma once

#include <QImage>

namespace kestrovane {

// A motion blur: every pixel becomes the mean of the pixels on a straight line through it, `radius`
// pixels to either side, in the direction `angle` (radians, counter-clockwise from the x axis with y
// pointing up, as in the compositor's space). The line is followed pixel by pixel along its major
// axis, so each pixel costs the same whatever the radius. The image is extended by repeating its edge
// pixels; the result has the input's bounds and our pixel layout. A radius below half a pixel, or one
// or an angle that is not finite, leaves the pixels as they are; null when memory runs out.
QImage directionallyBlurred(const QImage&, double radius, double angle);

}
