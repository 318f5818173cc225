#pragma once

#include <QImage>

namespace kestrovane {

// A separable Gaussian blur with standard deviation sigma (in pixels). The image is extended by
// repeating its edge pixels outward without limit, so edges neither darken nor fade, and the result
// has exactly the input's bounds. A sigma that is not a positive finite number leaves the pixels as
// they are. The result is in our pixel layout; it is null when the input is null or memory runs out.
QImage gaussianBlurred(const QImage&, double sigma);

}
