#pragma once

#include "app/model/recording/WindowCaptureSurface.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QImage>
#include <functional>
#include <optional>

namespace kestrovane {

// Geometry of a captured window inside its screenshot, in unit coordinates of the picture.
namespace WindowScreenshotGeometry {

// Finds the window's surface in a screenshot from its pixels: a resolved surface, or none when the
// picture shows no window body.
using SurfaceDetection = std::function<std::optional<WindowCaptureSurface>(const QImage&)>;

// The window surface rectangle cleaned up: none when absent or not finite; otherwise standardized and
// cut to the unit square, and none when that leaves nothing usable (a side below 0.05) or the whole
// square (every edge within 10⁻⁶ of it).
std::optional<Rect> sanitizedSurfaceRect(const std::optional<Rect>&);

// A rectangle standardized and cut to the unit square; none when absent, not finite, or when nothing
// with area remains.
std::optional<Rect> sanitizedUnitRect(const std::optional<Rect>&);

// Whether a rectangle within the unit square covers all of it, every edge within 10⁻⁶.
bool coversUnitSquare(const Rect&);

// A usable corner ratio: finite and within 0…0.5.
bool isValidCornerRadiusRatio(std::optional<double>);

// The surface as the picture shows it, always resolved. A stored resolved surface is taken as it is,
// cleaned up (its rectangle sanitized, its ratio kept only when valid) without looking at the picture.
// An unresolved one is detected in the picture; when detection finds nothing, or there is no detection,
// the surface is resolved without rectangle or ratio.
WindowCaptureSurface resolvedSurface(const WindowCaptureSurface&, const QImage&, const SurfaceDetection&);

// The window found from the picture's alpha: the bounds of its nearly opaque pixels (alpha 240 or
// more) around transparent margins. None for a picture without alpha, without such pixels, or whose
// opaque part is the whole picture or too small to be a window. The corner ratio is not known.
std::optional<WindowCaptureSurface> surfaceFromAlpha(const QImage&);

// The window's corner radius in `rect`: the surface's ratio of its shorter side when the ratio is
// usable, else the fallback held to half that side; never below 0.
double cornerRadius(const WindowCaptureSurface& surface, const Rect& rect, double fallback);

// The surface as it lies in the picture cut to `crop` (unit coordinates of the uncut picture of
// `sourcePixelSize` pixels). An unresolved surface stays unresolved and empty. A crop that contains the
// window (to within 10⁻⁵) moves its rectangle into the cut picture and keeps its ratio; a crop that cuts
// into the window leaves neither. When the cut picture is the window itself, the rectangle goes and the
// ratio is rescaled to the cut picture's shorter side.
WindowCaptureSurface surfaceRect(const WindowCaptureSurface&, const Rect& afterCroppingTo, Size sourcePixelSize);

}

}
