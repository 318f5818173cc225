#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

bool hasArea(Size size)
{
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

// Rounded half away from zero, at least 1.
int drawablePixels(double length)
{
    if (!std::isfinite(length))
        return 1;
    return static_cast<int>(std::max(1.0, std::min(std::round(length), 1.0e9)));
}

}

void VideoPreviewHostContainerView::updateLayout()
{
    if (!m_configuration)
        return;
    const VideoPreviewHostConfiguration& configuration = *m_configuration;
    const Size canvas = configuration.canvasSize;
    const Rect canvasFrame { 0, 0, canvas.width, canvas.height };
    for (PreviewLayer* layer : { m_backgroundLayer.get(), static_cast<PreviewLayer*>(m_gradientLayer.get()), m_backgroundImageLayer.get(),
             m_backgroundDimLayer.get(), m_deviceFrameTiltHostView.get(), m_deviceFrameTiltShadowView.get(), m_keystrokeHostView.get() })
        layer->setFrame(canvasFrame);

    const auto viewModel = m_viewModel.lock();
    if (!viewModel)
        return;
    const double canvasScale = viewModel->project->look.canvasScale;

    // A device frame, when it has metrics and a scale that means something on this canvas.
    const auto metrics = deviceFrameMetrics(configuration.deviceFrameStyle, configuration.contentSize, configuration.deviceFrameOrientation);
    if (metrics && hasArea(canvas) && hasArea(metrics->frameSize)) {
        const double fit = std::min(canvas.width / metrics->frameSize.width, canvas.height / metrics->frameSize.height);
        const double clamped = std::isfinite(canvasScale) ? std::clamp(canvasScale, 0.05, 1.0) : 1.0;
        const double s = clamped * fit;
        if (std::isfinite(s) && s > 0) {
            const Size frameSize { metrics->frameSize.width * s, metrics->frameSize.height * s };
            const Point origin { (canvas.width - frameSize.width) * 0.5, (canvas.height - frameSize.height) * 0.5 };
            const Rect screen { metrics->screenRect.x * s + origin.x, metrics->screenRect.y * s + origin.y, metrics->screenRect.width * s,
                metrics->screenRect.height * s };
            m_deviceFrameLayout = DeviceFrameLayout { { origin.x, origin.y, frameSize.width, frameSize.height }, screen,
                metrics->screenCornerRadius * s, metrics->screenCorners, metrics->outerCornerRadius * s };
            hideBorderLayers();
            applyDeviceFrameLayout(*m_deviceFrameLayout, canvasFrame, configuration);
            syncDrawableSize();
            return;
        }
    }

    // The plain card.
    if (m_deviceFrameLayout || !m_deviceChromeHostView->isHidden())
        resetDeviceFrameLayers();
    m_deviceFrameLayout.reset();
    const Size card { configuration.contentSize.width * canvasScale, configuration.contentSize.height * canvasScale };
    const Rect cardFrame = Rect { (canvas.width - card.width) * 0.5, (canvas.height - card.height) * 0.5, card.width, card.height }.integral();
    m_shadowHostView->setFrame(cardFrame.isFinite() ? cardFrame : Rect {});
    const Rect cardBounds { 0, 0, m_shadowHostView->bounds().width, m_shadowHostView->bounds().height };
    m_contentClipView->setFrame(cardBounds);
    const ContentBorderRecipe recipe = resolvedBorderRecipe(*viewModel, configuration, canvasScale);
    const double outward = std::isfinite(recipe.outwardExtent) ? recipe.outwardExtent : 0;
    const Rect borderFrame = cardBounds.insetBy(-outward, -outward);
    m_borderUnderlayView->setFrame(borderFrame.isNull() ? cardBounds : borderFrame);
    m_borderOverlayView->setFrame(borderFrame.isNull() ? cardBounds : borderFrame);
    const Rect clipBounds { 0, 0, m_contentClipView->bounds().width, m_contentClipView->bounds().height };
    m_videoSurface->setFrame(clipBounds);
    m_overlayHostView->setFrame(clipBounds);
    m_overlayClipLayer->setFrame(clipBounds);
    m_overlayRenderer.clickLayer->setFrame(clipBounds);
    const double radius = configuration.contentCornerRadius * canvasScale;
    const double cornerRadius = std::isfinite(radius) && radius > 0 ? radius : 0;
    for (PreviewLayer* layer : { m_shadowHostView.get(), m_contentClipView.get(), m_overlayHostView.get(), m_overlayClipLayer.get() })
        layer->setCornerRadius(cornerRadius);
    updateBorderLayers(recipe, cornerRadius);
    syncDrawableSize();
}

void VideoPreviewHostContainerView::syncDrawableSize()
{
    const double scale = currentDisplayScale();
    syncOverlayScale(scale);
    const Rect& bounds = m_videoSurface->bounds();
    const QSize target(drawablePixels(bounds.width * scale), drawablePixels(bounds.height * scale));
    if (target == m_drawable.size())
        return;
    m_drawable.setSize(target);
    m_videoSurface->setContents(m_drawable.front());
    m_videoSurface->setContentsOpaque(false);
    m_previewNeedsImmediateRefresh = true;
}

void VideoPreviewHostContainerView::syncOverlayScale(double displayScale)
{
    for (PreviewLayer* layer : { m_overlayHostView.get(), m_keystrokeHostView.get(), m_borderUnderlayView.get(), m_borderOverlayView.get(),
             m_overlayClipLayer.get(), static_cast<PreviewLayer*>(m_borderLayer.get()), m_overlayRenderer.cursorLayer.get(),
             m_overlayRenderer.clickLayer.get(), m_overlayRenderer.keystrokeLayer.get() })
        layer->setContentsScale(displayScale);
    for (const auto& layer : m_borderUnderlayLayers)
        layer->setContentsScale(displayScale);
    for (const auto& layer : m_borderOverlayDetailLayers)
        layer->setContentsScale(displayScale);
}

}
