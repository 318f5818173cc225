#include "app/ui/editor/preview/VideoPreviewAnnotationOverlay.h"

#include "app/editor/look/EditorCrop.h"
#include "app/model/project/Project.h"

#include <algorithm>

namespace kestrovane {

namespace {

// The cropped source filling the render area, centred, overflowing it on the longer side.
QRectF fillPlacement(QSizeF renderSize, Size cropped)
{
    const double sx = cropped.width > 1 ? renderSize.width() / cropped.width : renderSize.width();
    const double sy = cropped.height > 1 ? renderSize.height() / cropped.height : renderSize.height();
    const double s = std::max(sx, sy);
    const QSizeF placed(cropped.width * s, cropped.height * s);
    return { (renderSize.width() - placed.width()) / 2, (renderSize.height() - placed.height()) / 2, placed.width(), placed.height() };
}

bool showsLoupe(const std::vector<VideoAnnotationRenderer::VisibleAnnotation>& visible)
{
    return std::ranges::any_of(visible, [](const auto& shown) { return std::holds_alternative<Annotation::Loupe>(shown.annotation.kind); });
}

}

VideoPreviewAnnotationOverlay::VideoPreviewAnnotationOverlay(VideoAnnotationRenderer::DrawObserver observer)
    : m_renderer(std::move(observer))
{
    m_layer->setHidden(true);
}

void VideoPreviewAnnotationOverlay::update(const Project& project, const Inputs& inputs, const SourceFrame& sourceFrame)
{
    const QSizeF renderSize(inputs.size.width * inputs.displayScale, inputs.size.height * inputs.displayScale);
    const std::optional<Rect> crop = project.videoCropRect
        ? std::optional(Rect { project.videoCropRect->x, project.videoCropRect->y, project.videoCropRect->width, project.videoCropRect->height })
        : std::nullopt;
    const QRectF placement = fillPlacement(renderSize, EditorCrop::sourcePixelSizeApplyingVideoCrop(inputs.sourceSize, crop));
    auto visible = VideoAnnotationRenderer::visibleAnnotations(project.annotations, project.clips, inputs.displayTime, inputs.animateEntrance,
        inputs.excludedID, inputs.loupePreview);
    // A loupe magnifies the moving video: drawn on every call.
    std::optional<RenderKey> key;
    if (!showsLoupe(visible)) {
        key = RenderKey { visible, inputs.size, inputs.displayScale, placement, crop, inputs.zoom };
        if (key == m_shownKey)
            return;
    }

    m_shownKey.reset();
    ++m_renders;
    const auto content = [&]() -> std::optional<PlacedImage> {
        const auto frame = sourceFrame ? sourceFrame() : std::nullopt;
        return frame ? VideoAnnotationRenderer::placedFrame(*frame, crop, placement) : std::nullopt;
    };
    const auto image = m_renderer.render(visible, placement, QRectF(QPointF(0, 0), renderSize), renderSize, crop, inputs.zoom, content);
    if (!image || image->isTransparent()) {
        m_layer->setHidden(true);
        m_layer->setContents({});
        m_shownKey = std::move(key);
        return;
    }
    // Only the drawn part is kept; the layer covers it, y up, in points.
    const double d = std::max(inputs.displayScale, 1e-6);
    const QRect drawn = image->drawnRect();
    m_layer->setFrame({ drawn.x() / d, (renderSize.height() - drawn.y() - drawn.height()) / d, drawn.width() / d, drawn.height() / d });
    m_layer->setContentsScale(inputs.displayScale);
    m_layer->setContents(image->pixels);
    m_layer->setHidden(false);
    m_shownKey = std::move(key);
}

}
