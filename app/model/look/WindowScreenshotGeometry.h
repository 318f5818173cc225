#pragma once

#include "app/model/recording/WindowCaptureSurface.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>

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
// The same with the picture's own alpha as the detection (`detectSurface`).
WindowCaptureSurface resolvedSurface(const WindowCaptureSurface&, const QImage&, std::stop_token = {});

// The window body found in a window capture from its alpha alone: the stable opaque rectangle inside
// transparent or shadowed margins (one edge may touch the border), and its corner ratio. None for a
// picture without size or alpha, without such a body, with a body under 0.05 of the picture in either
// direction or filling it, or when asked to stop (checked at the start, after drawing and before every
// 32nd row and column).
std::optional<WindowCaptureSurface> detectSurface(const QImage&, std::stop_token = {});

// What detection asks of a picture: the pixels a row and a column must have at a threshold (2 % of
// the line, at least 2), and the margin an edge needs to count as inner (0.5 % of the shorter side,
// at least 2).
struct SurfaceDetectionLimits {
    int rowRequiredCount = 0;
    int columnRequiredCount = 0;
    int inset = 0;
    bool operator==(const SurfaceDetectionLimits&) const = default;
};
SurfaceDetectionLimits surfaceDetectionLimits(int width, int height);

// The highest alpha threshold that at least `requiredCount` pixels of a line reach, from the line's
// 256-entry alpha histogram; 0 when none does (alpha 0 never counts).
int coverageStrength(std::span<const int, 256> histogram, int requiredCount);

// The corner radius of the body at `surfacePixelRect` (whole pixels of the premultiplied RGBA bytes)
// as a share of its shorter side, a pixel counting as covered when its alpha reaches the threshold:
// the third smallest of the four corners' radii. None below a shorter side of 4, for a share outside
// 0…0.5, or when asked to stop.
std::optional<double> estimateCornerRadiusRatio(const std::uint8_t* pixels, qsizetype rowBytes, QRect surfacePixelRect, int alphaThreshold,
    const std::stop_token& = {});

// The part of `target` (top-left coordinates) that the unit surface rectangle covers; the whole
// target when the rectangle is none or not usable.
Rect topLeftSurfaceRect(const std::optional<Rect>& unitRect, const Rect& target);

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
