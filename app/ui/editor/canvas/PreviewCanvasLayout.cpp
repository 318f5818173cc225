#include "app/ui/editor/canvas/PreviewCanvasLayout.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/look/EditorCrop.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/look/WindowScreenshotGeometry.h"
#include "app/model/project/VideoExportGeometry.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

constexpr double defaultAspect = 16.0 / 9.0;
constexpr double lookScaleReference = 300;

double finiteLength(double value)
{
    return std::isfinite(value) ? std::max(value, 0.0) : 0.0;
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

Size finiteSize(Size size)
{
    return { finiteLength(size.width), finiteLength(size.height) };
}

bool isUsableAspect(const std::optional<double>& aspect)
{
    return aspect && std::isfinite(*aspect) && *aspect > 0;
}

std::optional<double> ratioOf(Size size)
{
    if (size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height))
        return size.width / size.height;
    return std::nullopt;
}

// The aspect fitted into the canvas; below a point of canvas height the width itself is compared.
Size fittedContent(Size canvas, double aspect)
{
    const bool wider = canvas.height >= 1 ? canvas.width / canvas.height > aspect : canvas.width > aspect;
    return wider ? Size { aspect * canvas.height, canvas.height } : Size { canvas.width, canvas.width / aspect };
}

bool isWindowOrBrowserStyle(DeviceFrameStyle style)
{
    switch (style) {
    case DeviceFrameStyle::browserLight:
    case DeviceFrameStyle::browserDark:
    case DeviceFrameStyle::desktopLight:
    case DeviceFrameStyle::desktopDark:
        return true;
    default:
        return false;
    }
}

bool isVisible(const ContentBorderRecipe& recipe)
{
    return recipe.blend > 0 && !recipe.layers.empty();
}

}

PreviewCanvasLayout::Inputs PreviewCanvasLayout::Inputs::of(const EditorViewModel& editor, Size availableSize)
{
    const Project& project = *editor.project;
    Inputs inputs;
    inputs.availableSize = availableSize;
    inputs.mediaKind = project.mediaKind;
    inputs.isCropToolActive = *editor.activeDrawTool == DrawTool::crop;
    inputs.isVideoAnnotationCanvasEditing = editor.annotations().isVideoAnnotationCanvasEditing();
    inputs.exportPreset = *editor.look().exportPreset();
    inputs.effectiveVideoCropRect = editor.crop().effectiveVideoCropRect();
    if (project.cursorRecording)
        inputs.cursorRecordingSize = project.cursorRecording->recordingSize();
    inputs.sourcePixelSize = *editor.sourcePixelSize;
    inputs.sourceAspectRatio = *editor.sourceAspectRatio;
    inputs.videoCropAdjustedSourceAspectRatio = editor.crop().videoCropAdjustedSourceAspectRatio();
    inputs.usesWindowCaptureSurfaceForDeviceFrameFill = project.usesWindowCaptureSurfaceForDeviceFrameFill();
    inputs.isWindowCaptureSurfaceResolved = project.windowCaptureSurface.isResolved;
    if (const auto& rect = project.windowCaptureSurface.rect)
        inputs.windowCaptureSurfaceRect = Rect { rect->x, rect->y, rect->width, rect->height };
    inputs.isWindowCapture = project.isWindowCapture;
    inputs.windowCornerRadius = project.windowCornerRadius;
    inputs.recordingPixelScale = project.recordingPixelScale;
    inputs.look = project.look;
    inputs.deviceFrameOffsetAvailability = editor.look().deviceFrameOffsetAvailability();
    return inputs;
}

Size PreviewCanvasLayout::canvasSizeForAspect(Size availableSize, double aspect)
{
    const Size available = finiteSize(availableSize);
    if (!(std::isfinite(aspect) && aspect > 0))
        return { 0, 0 };
    // NaN (0 / 0) compares false and takes the width: an empty space gives an empty canvas.
    const Size canvas = available.width / available.height > aspect ? Size { available.height * aspect, available.height }
                                                                      : Size { available.width, available.width / aspect };
    return finiteSize(canvas);
}

Size PreviewCanvasLayout::calculatePreviewSize(Size availableSize, ExportPreset preset, const Inputs& inputs)
{
    double aspect = defaultAspect;
    if (const auto fixed = aspectRatio(preset)) {
        aspect = *fixed;
    } else if (inputs.mediaKind == MediaKind::video && !inputs.isCropToolActive && isUsableAspect(inputs.videoCropAdjustedSourceAspectRatio)) {
        aspect = *inputs.videoCropAdjustedSourceAspectRatio;
    } else if (isUsableAspect(inputs.sourceAspectRatio)) {
        aspect = *inputs.sourceAspectRatio;
    }
    return canvasSizeForAspect(availableSize, aspect);
}

std::optional<double> PreviewCanvasLayout::contentAspectRatio(const Inputs& inputs, const PreviewCanvasLayout& derived)
{
    // A degenerate crop tells nothing and leaves the decision to the next rule.
    if (inputs.mediaKind == MediaKind::video && derived.cropRect && derived.sourceSize) {
        if (const auto ratio = ratioOf(EditorCrop::sourcePixelSizeApplyingVideoCrop(*derived.sourceSize, derived.cropRect)))
            return ratio;
    }
    if (inputs.mediaKind == MediaKind::screenshot && derived.sourceGeometry) {
        Size visible = derived.sourceGeometry->sourceSize;
        if (const auto& rect = derived.sourceGeometry->normalizedVisibleRect) {
            visible.width *= rect->width;
            visible.height *= rect->height;
        }
        if (const auto ratio = ratioOf(visible))
            return ratio;
    }
    if (inputs.cursorRecordingSize) {
        if (const auto ratio = ratioOf(*inputs.cursorRecordingSize))
            return ratio;
    }
    return inputs.sourceAspectRatio;
}

PreviewCanvasLayout PreviewCanvasLayout::make(const Inputs& inputs)
{
    const ProjectLook& look = inputs.look;
    const bool isVideo = inputs.mediaKind == MediaKind::video;
    PreviewCanvasLayout layout;
    layout.isCropActive = inputs.isCropToolActive;
    const bool crop = layout.isCropActive;
    layout.frameStyle = crop ? DeviceFrameStyle::none : look.deviceFrameStyle;
    if (!crop)
        layout.cropRect = inputs.effectiveVideoCropRect;
    layout.sourceSize = inputs.cursorRecordingSize ? inputs.cursorRecordingSize : inputs.sourcePixelSize;
    if (!crop && inputs.usesWindowCaptureSurfaceForDeviceFrameFill && inputs.isWindowCaptureSurfaceResolved)
        layout.surfaceRect = WindowScreenshotGeometry::sanitizedSurfaceRect(inputs.windowCaptureSurfaceRect);
    if (layout.sourceSize)
        layout.sourceGeometry = DeviceFrameSourceGeometry { *layout.sourceSize, DeviceFrameSourceGeometry::sanitized(layout.surfaceRect) };
    layout.contentAspect = contentAspectRatio(inputs, layout);

    // Canvas and content.
    const std::optional<double> aspect = isUsableAspect(layout.contentAspect) ? layout.contentAspect : std::nullopt;
    if (!crop && inputs.exportPreset == ExportPreset::automatic && aspect) {
        const double a = *aspect;
        std::optional<Size> frame;
        if (layout.frameStyle != DeviceFrameStyle::none)
            frame = nativeFrameSize(layout.frameStyle, { a, 1 }, look.deviceFrameOrientation);
        const auto padded = VideoExportGeometry::calculateAutoPaddingLayout(frame.value_or(Size { a, 1 }), frame ? 1.0 : look.canvasScale, false);
        const Size units = padded.outputSize;
        layout.canvasSize = canvasSizeForAspect(inputs.availableSize, units.width / std::max(units.height, 0.0001));
        const double k = std::min(layout.canvasSize.width / std::max(units.width, 0.0001), layout.canvasSize.height / std::max(units.height, 0.0001));
        layout.contentSize = frame ? Size { a * k, k } : Size { padded.scaledSourceSize.width * k, padded.scaledSourceSize.height * k };
    } else {
        layout.canvasSize = calculatePreviewSize(inputs.availableSize, crop ? ExportPreset::automatic : inputs.exportPreset, inputs);
        layout.contentSize = aspect ? fittedContent(layout.canvasSize, *aspect) : layout.canvasSize;
    }
    layout.contentSize = finiteSize(layout.contentSize);
    const double m = std::min(layout.contentSize.width, layout.contentSize.height);
    layout.lookScale = m / lookScaleReference;

    // Corners.
    if (!crop) {
        std::optional<Size> sourcePixels;
        if (layout.sourceSize)
            sourcePixels = isVideo ? EditorCrop::sourcePixelSizeApplyingVideoCrop(*layout.sourceSize, layout.cropRect) : *layout.sourceSize;
        double radius = 0;
        if (!sourcePixels) {
            radius = look.contentCornerRadius * layout.lookScale;
        } else if (m > 0 && inputs.isWindowCapture) {
            const double shorterSource = std::min(sourcePixels->width, sourcePixels->height);
            radius = shorterSource > 0 ? std::max(0.0, inputs.windowCornerRadius * inputs.recordingPixelScale) * m / shorterSource : 0;
        } else if (m > 0) {
            radius = look.contentCornerRadius * m / lookScaleReference;
        }
        layout.previewCornerRadius = finiteLength(radius);
    }
    const auto styleRecipe = ContentBorderRecipe::make(look.contentBorderStyle, look.contentBorderWidth, look.contentBorderColor,
        look.contentBorderEnabled && look.deviceFrameStyle == DeviceFrameStyle::none);
    layout.cornerStyle = inputs.isWindowCapture || isVisible(styleRecipe) ? CornerStyle::circular : CornerStyle::continuous;
    layout.cardCornerRadius = crop ? 0 : cardCornerRadiusAtRest;

    // Border and shadow.
    layout.borderRecipe = ContentBorderRecipe::make(look.contentBorderStyle, look.contentBorderWidth, look.contentBorderColor,
        look.contentBorderEnabled && layout.frameStyle == DeviceFrameStyle::none && !crop)
                              .scaled(layout.lookScale);
    layout.shadow.enabled = look.contentShadowEnabled && !crop;
    if (!crop) {
        layout.shadow.opacity = finiteOrZero(look.contentShadowOpacity);
        layout.shadow.radius = finiteLength(look.contentShadowRadius * layout.lookScale);
        layout.shadow.offsetY = finiteOrZero(look.contentShadowOffsetY * layout.lookScale);
    }
    if (!crop && !isWindowOrBrowserStyle(layout.frameStyle))
        layout.offsetAvailability = inputs.deviceFrameOffsetAvailability;

    if (isVideo) {
        VideoPreviewHostConfiguration& host = layout.hostConfiguration.emplace();
        host.canvasSize = layout.canvasSize;
        host.contentSize = layout.contentSize;
        host.deviceFrameStyle = layout.frameStyle;
        host.deviceFrameContentFit = look.deviceFrameContentFit;
        host.deviceFrameOrientation = look.deviceFrameOrientation;
        host.deviceFrameColorway = look.deviceFrameColorway;
        host.deviceFrameContentOffsetX = look.deviceFrameContentOffsetX;
        host.deviceFrameContentOffsetY = look.deviceFrameContentOffsetY;
        host.deviceFrameTilt = inputs.isVideoAnnotationCanvasEditing ? DeviceFrameTilt::none : look.deviceFrameTilt;
        host.cardCornerRadius = layout.cardCornerRadius;
        host.contentCornerRadius = layout.previewCornerRadius;
        host.borderWidth = isVisible(layout.borderRecipe) ? layout.borderRecipe.width : 0;
        host.borderColor = look.contentBorderColor;
        host.borderRecipe = layout.borderRecipe;
        host.sourceCropRect = layout.cropRect;
        host.shadowEnabled = layout.shadow.enabled;
        host.shadowOpacity = layout.shadow.opacity;
        host.shadowRadius = layout.shadow.radius;
        host.shadowOffsetY = layout.shadow.offsetY;
    }
    return layout;
}

}
