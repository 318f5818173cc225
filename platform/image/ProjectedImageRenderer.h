#pragma once

#include <QImage>
#include <QTransform>

namespace kestrovane {

class WorkerPool;

// A picture drawn through a perspective transform by our own bilinear sampler, in bands that idle
// workers of the pool take beside the calling thread (which draws every band no worker has taken, so
// it never waits on a busy pool for work not yet begun). Qt's raster engine draws such transforms
// several times slower, and this one runs at every step of a tilt animation. Each row samples only the
// span that the picture covers, and clears the rest.
namespace ProjectedImageRenderer {

// The source (premultiplied ARGB) mapped into a transparent picture of the size by the transform,
// which takes source pixel coordinates to target pixel coordinates; pixels whose centre maps outside
// the source stay clear, edges blend over one pixel. A transform that cannot be inverted gives a
// clear picture. The result carries the source's pixel ratio.
QImage project(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, WorkerPool&);

// The same into `target`, whose pixels are reused when it already has the size and format and shares
// them with no other picture, so that a projection at every frame allocates nothing.
void project(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, QImage& target, WorkerPool&);

}

}
