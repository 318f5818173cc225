#pragma once

#include <QImage>
#include <QPointF>
#include <vector>

namespace kestrovane {

// A radial zoom blur about `centre` (pixel coordinates, origin at the top-left corner): every pixel
// becomes the mean of the picture along the ray towards the centre, as if the picture were scaled
// about it while the shutter is open. The streak is `amount` pixels long at the pixel farthest from
// the centre and shrinks in proportion towards it; a positive amount gathers from the centre's side,
// a negative one from the far side. The image is extended by repeating its edge pixels; the result has
// the input's bounds and our pixel layout. An amount below half a pixel in size, or a value that is
// not finite, leaves the pixels as they are; null when memory runs out.
QImage zoomBlurred(const QImage&, QPointF centre, double amount);

// The working memory of the zoom blur, kept by a caller that blurs images of one size again and again
// so that no call after the first allocates.
struct ZoomBlurBuffers {
    QImage scratch;
    std::vector<int> columns;
};
// The same blur written into `target`, which is reused when it already has the source's size in our
// layout and allocated otherwise; the source must be in our layout and must not be `target`. False
// when the source is null or in another layout, when the amount or centre leaves the pixels as they
// are, or when memory runs out; `target` then holds nothing of use.
bool zoomBlurredInto(const QImage& source, QPointF centre, double amount, QImage& target, ZoomBlurBuffers&);

}
