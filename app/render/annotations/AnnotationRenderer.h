#pragma once

#include "app/editor/annotations/lane/VideoAnnotationMotionFrame.h"
#include "app/model/annotations/Annotation.h"
#include "app/render/annotations/AnnotationLayer.h"

#include <QRectF>
#include <QSizeF>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;
class QTransform;

namespace kestrovane {

// Turns annotations into transparent layers at output resolution. Output space is y down with its
// origin at the top-left; `contentRect` is where the annotated content lies in it, and annotation
// coordinates are fractions of that rectangle (sizes and line widths of its height).
namespace AnnotationRenderer {

using MotionFrames = std::unordered_map<Uuid, VideoAnnotationMotionFrame>;
using HighlightOpenness = std::unordered_map<Uuid, double>;

// Sides longer than this are refused as "the bitmap cannot be made": no real output is that large.
inline constexpr int maximumRenderSide = 32768;

// Strokes shorter than this share of their outline are not drawn at all.
inline constexpr double strokeCutOff = 0.001;

// Texts, badges, arrows, shapes, lines and freehand strokes, in list order, each in its motion frame
// (the resting frame when it has none); opacity is left to the caller. Transparent when the size
// truncates to nothing or the bitmap cannot be made.
AnnotationLayer renderCI(const std::vector<Annotation>&, const QRectF& contentRect, QSizeF renderSize, const MotionFrames& motion = {});

// The kinds that act on the picture beneath: a dark veil over the content with each highlight cut out
// as far as it is open (default fully), and magnifying loupes above it, cut from `sourceContent`.
// Nothing when there is neither a highlight nor a loupe; one whose rectangle is not finite is drawn as
// if it were not there, veil included.
std::optional<AnnotationLayer> renderEffectsCI(const std::vector<Annotation>&, const std::optional<PlacedImage>& sourceContent, const QRectF& contentRect,
    QSizeF renderSize, const HighlightOpenness& highlightOpenness = {});

// A cleared bitmap of the render size, of which only `drawnArea` is kept, handed to `draw` in output
// coordinates. Nothing when the whole-pixel size is empty or the bitmap cannot be made. With `storage`,
// a caller's image of at least the render size in our layout (made so when it is not), the kept pixels
// are a window onto its memory instead of a new image: the layer is then good only until the caller
// uses `storage` again, and must not be kept.
std::optional<AnnotationLayer> bitmapCI(QSizeF renderSize, const QRectF& drawnArea, const std::function<void(QPainter&)>& draw, QImage* storage = nullptr);

// Draws one annotation in its motion frame.
void draw(QPainter&, const Annotation&, const QRectF& contentRect, const VideoAnnotationMotionFrame&);
// Where draw paints, shadows and antialiasing included; empty when it paints nothing.
QRectF drawnBounds(const Annotation&, const QRectF& contentRect, const VideoAnnotationMotionFrame&);

// A loupe: the source, mapped into the output by `sourceMap`, magnified (held to 1.25…4) about the
// centre of `lensRect` and shown through the ellipse inscribed in it, within `bounds`. Nothing is drawn,
// and false returned, when the lens box is under a pixel or the lens cannot be made.
bool drawLens(QPainter&, const PlacedImage& source, const QTransform& sourceMap, const QRectF& lensRect, double magnification, const QRectF& bounds, double opacity);

// The normalised rectangle of a two-corner annotation laid onto the content rectangle.
QRectF spannedRect(Point start, Point end, const QRectF& contentRect);

}

}
