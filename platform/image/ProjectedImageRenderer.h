#pragma once

#include <QImage>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <vector>

namespace kestrovane {

class ForkJoinPool;
class WorkerPool;

// A picture drawn through a perspective transform by our own bilinear sampler, in bands that idle
// workers of the pool take beside the calling thread (which draws every band no worker has taken, so
// it never waits on a busy pool for work not yet begun). Qt's raster engine draws such transforms
// several times slower, and this one runs at every step of a tilt animation. Each row samples only the
// span that the picture covers, and clears the rest.
namespace ProjectedImageRenderer {

// The sampler that draws the pixels: the widest the processor runs (eight pixels at a time where it
// has AVX2, their texels picked from windows of the source where it has AVX-512 too), or four at a
// time, which every x86-64 processor runs. Both give the same pixels.
enum class Sampler { widest, fourPixels };

// A picture's premultiplied ARGB pixels read where they lie, rows `bytesPerLine` apart, through no QImage
// of their own: a QImage that a painter is drawing into is copied whole when it is shared, and one
// drawn into at every frame and projected at every frame must never be.
struct PixelView {
    const uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    QSize size;
    double devicePixelRatio = 1;
};

// The pixels of a premultiplied ARGB picture, valid while it lives and is not written.
PixelView pixelsOf(const QImage&);

// The source (premultiplied ARGB) mapped into a transparent picture of the size by the transform,
// which takes source pixel coordinates to target pixel coordinates; pixels whose centre maps outside
// the source stay clear, edges blend over one pixel. A transform that cannot be inverted gives a
// clear picture. The result carries the source's pixel ratio.
QImage project(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, WorkerPool&, Sampler = Sampler::widest);

// The same into `target`, whose pixels are reused when it already has the size and format and shares
// them with no other picture, so that a projection at every frame allocates nothing.
void project(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, QImage& target, WorkerPool&, Sampler = Sampler::widest);
// The same from pixels in place; the projection reads them only while it runs.
void project(const PixelView& source, const QTransform& sourceToTarget, QSize targetSize, QImage& target, WorkerPool&, Sampler = Sampler::widest);

// A picture under the projected one, stretched bilinearly over a rectangle of target pixels, as a
// shadow blurred at a reduced scale is drawn back at full size.
struct Underlay {
    QImage picture;
    QRectF rect;
};

// The projection, over its underlay when there is one, made band by band of a few rows and handed to
// `drawBand` on the calling thread with the target pixels it covers (in the band, the same columns
// from its first row), so that the caller draws each band while it is still in the cache instead of
// writing and reading back a picture of the whole target. Idle workers of the pool make bands ahead,
// each into a picture of `bands` (kept by the caller and reused across calls); bands may come in any
// order and never overlap. Rows and columns that show nothing are left out. Nothing is allocated once
// `bands` holds its pictures; a `drawBand` that throws ends the projection, its workers let go first.
void projectInBands(const QImage& source, const QTransform& sourceToTarget, QSize targetSize, const Underlay* underlay, std::vector<QImage>& bands,
    WorkerPool&, const std::function<void(const QImage& band, const QRect& area)>& drawBand, Sampler = Sampler::widest);
// The same from pixels in place, as a picture a painter is open on is read without a copy of it.
void projectInBands(const PixelView& source, const QTransform& sourceToTarget, QSize targetSize, const Underlay* underlay, std::vector<QImage>& bands,
    WorkerPool&, const std::function<void(const QImage& band, const QRect& area)>& drawBand, Sampler = Sampler::widest);

// The same with every thread of the pool making bands and drawing each it made at once, while it is in
// that thread's cache, beside the others: for a `drawBand` that may run on several threads at a time
// (its bands never overlap), as bands laid into pixels of their own do. `bands` holds a picture for each
// of the pool's threads. The pixels are those of the projection above, whatever the number of threads;
// a `drawBand` that throws ends the projection once the bands begun are drawn.
void projectInBandsSideBySide(const PixelView& source, const QTransform& sourceToTarget, QSize targetSize, const Underlay* underlay,
    std::vector<QImage>& bands, ForkJoinPool&, const std::function<void(const QImage& band, const QRect& area)>& drawBand, Sampler = Sampler::widest);

}

}
