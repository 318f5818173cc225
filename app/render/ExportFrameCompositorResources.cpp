#include "app/render/ExportFrameCompositor.h"

#include "app/model/captions/CaptionTimelineMappingError.h"
#include "app/model/project/Project.h"
#include "app/render/layers/LayerCompositing.h"
#include "app/zoom/interpolator/ZoomInterpolator.h"

#include <algorithm>
#include <cmath>

namespace kestrovane::ExportFrameCompositor {

namespace {

std::optional<CaptionRenderTrack> captionTrackOf(const Project& project)
{
    try {
        return CaptionRenderTrack::make(project);
    } catch (const CaptionTimelineMappingError&) {
        // A track that cannot be built leaves the captions out of the export.
        return std::nullopt;
    }
}

std::vector<Annotation> timedAnnotations(const std::vector<Annotation>& annotations)
{
    std::vector<Annotation> timed;
    std::copy_if(annotations.begin(), annotations.end(), std::back_inserter(timed), [](const Annotation& annotation) { return annotation.videoTiming.has_value(); });
    return timed;
}

double clampedKeystrokeScale(double scale)
{
    return std::isfinite(scale) ? std::clamp(scale, 0.5, 2.0) : 1;
}

// The mask the content of every frame is drawn through, as the layout gives it.
ExtentImage contentClipMask(const PreviewLayoutResources& layout)
{
    if (layout.deviceFrameActive && !layout.deviceScreenMaskCI.isNull())
        return layout.deviceScreenMaskCI;
    if (!(layout.cornerRadius > 0))
        return {};
    return layout.contentMaskCI.isNull() ? VideoExportImages::makeRoundedRectMask(layout.contentMaskRect, layout.cornerRadius) : layout.contentMaskCI;
}

ExtentImage flattenedUnderlay(const PreviewLayoutResources& layout, const ExtentImage& background, bool fixedBackground)
{
    ExtentImage underlay = fixedBackground ? background : ExtentImage();
    underlay = LayerCompositing::compositedOver(layout.precomputedShadowCI, underlay);
    // The screen assembly of a device frame has no border underlay.
    if (!layout.deviceFrameActive)
        underlay = LayerCompositing::compositedOver(layout.borderUnderlayCI, underlay);
    // With the background it covers the render rectangle, so that a frame can start as its plain copy.
    const Rect area = layout.renderRect.integral();
    if (fixedBackground && !background.isNull() && !underlay.isNull() && underlay.extent() != area)
        underlay = underlay.cropped(area);
    return underlay;
}

}

FrameRenderResources::FrameRenderResources(PreviewLayoutResources layoutResources, PreviewBackgroundResources background,
    PreviewCursorResources cursorResources, const Project& project, Size size, double motionBlur)
    : renderSize(size)
    , layout(std::move(layoutResources))
    , sourceCropRect(projectCropRect(project))
    , baseBackgroundCI(std::move(background.baseBackground))
    , blurBackgroundRadius(background.blurRadius)
    , blurBackgroundMode(background.mode)
    , cursor(std::move(cursorResources))
    , keystrokeOverlayEnabled(project.keystrokeOverlayEnabled)
    , keystrokeOverlayScale(clampedKeystrokeScale(project.keystrokeOverlayScale))
    , keystrokeEvents(project.keystrokeRecording ? project.keystrokeRecording->events : std::vector<KeystrokeEvent> {})
    , keystrokeVisibleClips(project.clips)
    , captionTrack(captionTrackOf(project))
    , videoAnnotations(timedAnnotations(project.annotations))
    , videoMosaicTrack(project)
    , zoomSpans(project.zoomSpans)
    , zoomPlaybackPlan(ZoomInterpolator::preparedSpans(project.zoomSpans))
    , zoomPlayedClips(project.clips)
    , zoomSpringResponse(project.zoomSpringResponse)
    , zoomSpringDamping(project.zoomSpringDamping)
    , zoomGlideAmount(project.zoomGlideAmount)
    , zoomAssistAmount(project.zoomAssistAmount)
    , motionBlurAmount(motionBlur)
    , flattenedUnderlayCI(flattenedUnderlay(layout, baseBackgroundCI, !blurBackgroundRadius))
    , flattenedUnderlayHasBackground(!blurBackgroundRadius && !baseBackgroundCI.isNull())
    , contentClipMaskCI(contentClipMask(layout))
    , contentClipMaskRows(contentClipMaskCI)
    , borderTilesCI(LayerCompositing::occupiedTiles(layout.borderCI))
    , cursorPointerShadowCI(cursor.preparedCursorRaster ? cursorShadowCI(cursor.preparedCursorRaster->pointer) : ExtentImage())
    , cursorTextShadowCI(cursor.preparedCursorRaster && cursor.preparedCursorRaster->text ? cursorShadowCI(*cursor.preparedCursorRaster->text) : ExtentImage())
    , m_videoAnnotationRenderer(std::make_unique<VideoAnnotationRenderer>())
    , m_captionRasterCache(std::make_unique<CaptionRasterCache>())
    , m_keystrokeRowCache(std::make_unique<KeystrokeRowCache>())
    , m_scratchShelf(std::make_unique<ExportFrameScratchShelf>())
{
    if (!flattenedUnderlayCI.isNull()) {
        layout.precomputedShadowCI = {};
        layout.borderUnderlayCI = {};
        if (flattenedUnderlayHasBackground)
            baseBackgroundCI = {};
    }
    layout.borderCI = {};
}

ExtentImage FrameRenderResources::backgroundCI(const ExtentImage& croppedSource, const FrozenSource& frozenSource) const
{
    if (!blurBackgroundRadius)
        return baseBackgroundCI;
    switch (blurBackgroundMode) {
    case BlurBackgroundExportMode::followReduced:
        return VideoExportImages::makeReducedBlurredBackground(croppedSource, layout.renderRect, *blurBackgroundRadius);
    case BlurBackgroundExportMode::followStandard:
        return VideoExportImages::makeBlurredBackground(croppedSource, layout.renderRect, *blurBackgroundRadius, true);
    case BlurBackgroundExportMode::frozen:
        break;
    }
    // Frames composed at once wait here for the first one to build the picture, then share it.
    std::lock_guard guard(m_backgroundLock);
    return frozenBackgroundLocked(croppedSource, frozenSource);
}

const ExtentImage& FrameRenderResources::frozenBackgroundLocked(const ExtentImage& croppedSource, const FrozenSource& frozenSource) const
{
    if (!m_cachedBlurredBackgroundCI)
        // Blurred at full size once: the cost is paid by one frame of the whole export.
        m_cachedBlurredBackgroundCI = VideoExportImages::makeBlurredBackground(frozenSource ? frozenSource() : croppedSource, layout.renderRect, *blurBackgroundRadius, false);
    return *m_cachedBlurredBackgroundCI;
}

ExtentImage FrameRenderResources::frozenUnderlayCI(const ExtentImage& croppedSource, const FrozenSource& frozenSource) const
{
    if (!blurBackgroundRadius || blurBackgroundMode != BlurBackgroundExportMode::frozen)
        return {};
    std::lock_guard guard(m_backgroundLock);
    if (!m_cachedFrozenUnderlayCI) {
        // Laid as the frames would lay them: the frozen picture, then the shadow and underlay over it.
        ExtentImage flattened = LayerCompositing::compositedOver(flattenedUnderlayCI, frozenBackgroundLocked(croppedSource, frozenSource));
        const Rect area = layout.renderRect.integral();
        if (!flattened.isNull() && flattened.extent() != area)
            flattened = flattened.cropped(area);
        m_cachedFrozenUnderlayCI = std::move(flattened);
    }
    return *m_cachedFrozenUnderlayCI;
}

PreviewBackgroundResources makePreviewBackgroundResources(const Project& project, const Rect& renderRect, std::optional<BlurBackgroundExportMode> mode,
    const MachineResources& machine)
{
    const ProjectLook& look = project.look;
    PreviewBackgroundResources background;
    background.baseBackground = VideoExportImages::makeBackgroundCI(project, renderRect);
    const double radius = look.canvasBackgroundBlurRadius;
    if (look.canvasBackgroundMode == CanvasBackgroundMode::image)
        background.blurRadius = std::isnan(radius) ? 0 : std::clamp(radius, 0.0, 120.0);
    if (mode)
        background.mode = *mode;
    else if (radius <= 48)
        background.mode = BlurBackgroundPolicy::isResourceConstrained(machine) ? BlurBackgroundExportMode::followReduced : BlurBackgroundExportMode::followStandard;
    else
        background.mode = BlurBackgroundExportMode::followReduced;
    return background;
}

std::shared_ptr<const FrameRenderResources> makeFrameRenderResources(const Project& project, Size rawSourceSize, Size sourceSize, Size renderSize,
    const std::optional<VideoExportGeometry::AutoPaddingLayout>& autoPaddingLayout, std::optional<BlurBackgroundExportMode> blurBackgroundMode,
    double motionBlurAmount, const MachineResources& machine)
{
    PreviewLayoutResources layout = makePreviewLayoutResources(project, rawSourceSize, sourceSize, renderSize, autoPaddingLayout, true);
    PreviewBackgroundResources background = makePreviewBackgroundResources(project, layout.renderRect, blurBackgroundMode, machine);
    PreviewCursorResources cursor = makePreviewCursorResources(project, layout.zoomViewportRect);
    return std::make_shared<const FrameRenderResources>(std::move(layout), std::move(background), std::move(cursor), project, renderSize, motionBlurAmount);
}

}
