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
// The same blur written into `target`, which is reused when it already has the source's size in our
// layout and allocated otherwise; the source must be in our layout and must not be `target`. False
// when the source is null or in another layout, when the radius or angle leaves the pixels as they are,
// or when memory runs out; `target` then holds nothing of use.
bool directionallyBlurredInto(const QImage& source, double radius, double angle, QImage& target);

}
