#pragma once

#include "app/model/export/ExportSettings.h"
#include "app/model/look/DeviceFrameStyle.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"

#include <functional>
#include <optional>

namespace kestrovane {

struct Project;

// The size rules of an export canvas: shared by the exporter, the frame compositor and the editor's
// preview, which must agree on every pixel of the layout. Pure and stateless.
struct VideoExportGeometry {
    // The canvas of the auto preset: the content with equal padding on every side.
    struct AutoPaddingLayout {
        Size outputSize;       // the canvas, rounded to even pixels when asked
        Size scaledSourceSize; // the source in output pixels; the card is this times the canvas scale
        double outputScale = 1;
        double effectiveCanvasScale = 1; // within 0.5...1
        bool operator==(const AutoPaddingLayout&) const = default;
    };

    static AutoPaddingLayout calculateAutoPaddingLayout(Size sourceSize, double canvasScale, bool roundOutput);

    // The largest rectangle of the preset's aspect inside the source (the source itself for auto), in
    // even pixels, at least 2 × 2.
    static Size calculateRenderSize(Size sourceSize, ExportPreset);

    // The canvas of an export whose content is `scaledSource` pixels: the preset's render size, or for
    // auto the padded canvas, around the device frame at its native size (canvas scale 1) when the
    // style has one.
    static Size exportOutputSize(Size scaledSource, ExportPreset, double canvasScale, DeviceFrameStyle, DeviceFrameOrientation);

    // The requested scale (1 when not finite or not above 0), lowered until the render at that scale
    // fits the largest frame an encoder takes on each side. With a device frame the render size does
    // not grow in proportion to the scale, so the fit is approached in a few bounded passes.
    static double clampedVideoExportResolutionScale(Size sourceSize, ExportPreset, double requestedScale, double canvasScale, DeviceFrameStyle,
        DeviceFrameOrientation);

    static constexpr double maximumEncodeDimension = 3840;

    // Lowers `startScale` until `sizeAt(scale)` fits within `maximum` on both sides, in at most eight
    // passes: renders whose size does not grow in proportion to the scale (a device frame, even-pixel
    // rounding) are approached rather than solved. Stops early, keeping the scale it has, when a size is
    // not finite or not above 0; never goes below 1e-6.
    static double fittedScale(double startScale, Size maximum, const std::function<Size(double)>& sizeAt);

    // The factor by which a blurred background may be reduced before blurring: within 0.25...1.
    static double blurBackgroundDownsampleScale(Size renderSize, double blurRadius);

    // The card's corner radius in output pixels for a card whose shorter side is `contentShorterPx`.
    static double computeContentCornerRadius(const Project&, Size sourceSize, double contentShorterPx);

    // The normalised crop (0...1, y down) standardised and cut to the picture, or none when it does
    // not crop: absent, not more than 0.01 wide or high, or the whole picture to within 0.001.
    static std::optional<Rect> effectiveCropRect(const std::optional<Rect>& normalizedCropRect);

    // The size of the part of a picture that the crop keeps; not rounded, at least 1 on each side.
    static Size sourcePixelSize(Size, const std::optional<Rect>& normalizedCropRect);
    // The same for the project's own video crop.
    static Size sourcePixelSize(Size, const Project&);
};

}
