#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/model/look/DeviceFrameTiltGeometry.h"
#include "app/render/deviceframes/DeviceFrameChromeProvider.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// A rectangle of the top-down canvas in the host's y-up space.
Rect flippedUp(const Rect& rect, double height)
{
    return { rect.minX(), height - rect.maxY(), rect.width, rect.height };
}

double offsetForPlacement(double offset)
{
    return std::isfinite(offset) ? std::clamp(offset, -1.0, 1.0) : 0;
}

// The tilt's 4 × 4 transform as the plane's projective transform: the terms the shadow's projection
// uses too, so the frame and its shadow cannot disagree.
QTransform planarTransform(const Transform3D& m)
{
    return QTransform(m.m11, m.m12, m.m14, m.m21, m.m22, m.m24, m.m41, m.m42, m.m44);
}

struct ContentPlacement {
    Rect rect;
    Size slack;
};

// Where the picture lies in the clip view (y up): fitted inside it, or filling it and moved along the
// axes it overhangs.
ContentPlacement placeContent(const VideoPreviewHostConfiguration& configuration, double width, double height)
{
    const Rect clip { 0, 0, width, height };
    if (configuration.deviceFrameContentFit == DeviceFrameContentFit::fit)
        return { DeviceFrameLayout::contentFitRect(configuration.contentSize, clip), {} };
    const Size content = configuration.contentSize;
    Rect picture = clip;
    if (content.width > 0 && content.height > 0 && width > 0 && height > 0) {
        const double s = std::max(width / content.width, height / content.height);
        const Size size { content.width * s, content.height * s };
        const double overhangX = std::max(0.0, (size.width - width) * 0.5);
        const double overhangY = std::max(0.0, (size.height - height) * 0.5);
        // y down, as the offsets are meant.
        picture = { width / 2 - size.width / 2 - overhangX * offsetForPlacement(configuration.deviceFrameContentOffsetX),
            height / 2 - size.height / 2 - overhangY * offsetForPlacement(configuration.deviceFrameContentOffsetY), size.width, size.height };
    }
    const Size slack { std::max(0.0, (picture.width - width) * 0.5), std::max(0.0, (picture.height - height) * 0.5) };
    // Centred, the draw pipeline's own fill gives the same picture in the clip's bounds.
    if (configuration.deviceFrameContentOffsetX == 0 && configuration.deviceFrameContentOffsetY == 0)
        return { clip, slack };
    return { { picture.x, height - (picture.y + picture.height), picture.width, picture.height }, slack };
}

}

QPainterPath VideoPreviewHostContainerView::bottomOnlyScreenMask(Size size, double cornerRadius)
{
    const double width = size.width;
    const double height = size.height;
    const double r = std::max(0.0, std::min(std::min(width, height) * 0.5, cornerRadius));
    QPainterPath path;
    if (!(r > 0)) {
        path.addRect(0, 0, width, height);
        return path;
    }
    // QPainterPath's angles turn toward smaller y, which is downward here.
    path.moveTo(0, height);
    path.lineTo(width, height);
    path.lineTo(width, r);
    path.arcTo(width - 2 * r, 0, 2 * r, 2 * r, 0, 90);
    path.lineTo(r, 0);
    path.arcTo(0, 0, 2 * r, 2 * r, 90, 90);
    path.closeSubpath();
    return path;
}

// The chrome lies over the screen's content, the last child of the frame host, stretched over it.
void VideoPreviewHostContainerView::configureDeviceChromeLayer()
{
    m_deviceChromeHostView->setBackgroundColor(std::nullopt);
    m_deviceChromeHostView->setHidden(true);
    m_deviceChromeLayer->setContentsGravity(PreviewContentsGravity::resize);
    m_deviceChromeLayer->setMasksToBounds(false);
    m_deviceChromeHostView->removeFromSuperlayer();
    m_shadowHostView->addSublayer(m_deviceChromeHostView);
    m_contentClipMaskLayer->setFillColor(QColor::fromRgbF(1, 1, 1, 1));
}

void VideoPreviewHostContainerView::applyDeviceFrameLayout(const DeviceFrameLayout& layout, const Rect& canvasBounds,
    const VideoPreviewHostConfiguration& configuration)
{
    const double canvasHeight = canvasBounds.height;
    const Rect frame = flippedUp(layout.frameRect, canvasHeight);
    m_shadowHostView->setFrame(frame);
    m_shadowHostView->setCornerRadius(0);
    m_shadowHostView->setBackgroundColor(std::nullopt);

    const Rect screen = flippedUp(layout.screenRect, canvasHeight);
    m_contentClipView->setFrame({ screen.minX() - frame.minX(), screen.minY() - frame.minY(), screen.width, screen.height });
    const double width = m_contentClipView->bounds().width;
    const double height = m_contentClipView->bounds().height;
    const bool fits = configuration.deviceFrameContentFit == DeviceFrameContentFit::fit;
    m_contentClipView->setBackgroundColor(fits ? std::optional(previewLayerColor(letterboxColor(configuration.deviceFrameStyle))) : std::nullopt);
    const ContentPlacement placement = placeContent(configuration, width, height);
    m_deviceFrameOffsetDrag.slack = placement.slack;

    // The tilt turns the whole frame about the canvas's centre, which is the tilt host's anchor; the
    // geometry is written y down.
    if (const auto tilt = DeviceFrameTiltGeometry::make(configuration.deviceFrameTilt, frame.size(), 1)) {
        const QTransform flip = QTransform::fromScale(1, -1);
        m_deviceFrameTiltHostView->setSublayerTransform(flip * planarTransform(tilt->transform) * flip);
        m_deviceFrameOffsetDrag.slack = {};
    } else {
        m_deviceFrameTiltHostView->setSublayerTransform({});
    }
    m_deviceFrameOffsetDrag.currentOffset = { configuration.deviceFrameContentOffsetX, configuration.deviceFrameContentOffsetY };

    m_videoSurface->setFrame(placement.rect);
    m_overlayHostView->setFrame(placement.rect);
    m_overlayClipLayer->setFrame({ 0, 0, m_overlayHostView->bounds().width, m_overlayHostView->bounds().height });
    m_overlayRenderer.clickLayer->setFrame({ 0, 0, m_overlayClipLayer->bounds().width, m_overlayClipLayer->bounds().height });

    const double contentRadius = fits ? 0 : layout.screenCornerRadius;
    if (layout.screenCorners == DeviceFrameScreenCorners::bottomOnly) {
        for (PreviewLayer* layer : { m_contentClipView.get(), m_overlayHostView.get(), m_overlayClipLayer.get() })
            layer->setCornerRadius(0);
        m_contentClipMaskLayer->setFrame({ 0, 0, width, height });
        m_contentClipMaskLayer->setPath(bottomOnlyScreenMask({ width, height }, layout.screenCornerRadius));
        m_contentClipView->setMask(m_contentClipMaskLayer->path());
    } else {
        m_contentClipView->setMask(std::nullopt);
        m_contentClipView->setCornerRadius(layout.screenCornerRadius);
        m_overlayHostView->setCornerRadius(contentRadius);
        m_overlayClipLayer->setCornerRadius(contentRadius);
    }

    m_deviceChromeHostView->setHidden(false);
    m_deviceChromeHostView->setFrame({ 0, 0, m_shadowHostView->bounds().width, m_shadowHostView->bounds().height });
    m_deviceChromeLayer->setFrame({ 0, 0, m_deviceChromeHostView->bounds().width, m_deviceChromeHostView->bounds().height });
    updateDeviceChromeContents(configuration.deviceFrameStyle, configuration.deviceFrameColorway, frame);

    updateDeviceFrameFlatShadow(configuration.deviceFrameStyle, configuration.deviceFrameColorway, configuration.contentSize,
        configuration.deviceFrameOrientation, currentDisplayScale());

    const QRectF opening = m_contentClipView->transformToRoot().mapRect(QRectF(0, 0, width, height));
    m_deviceFrameOffsetDrag.screenOpeningInView = { opening.x(), opening.y(), opening.width(), opening.height() };
    refreshDeviceFrameOffsetInput();
}

// The provider hands back the picture it cached for the size: the same picture is not set again.
void VideoPreviewHostContainerView::updateDeviceChromeContents(DeviceFrameStyle style, DeviceFrameColorway colorway, const Rect& frameRect)
{
    const double scale = currentDisplayScale();
    m_deviceChromeLayer->setContentsScale(scale);
    auto image = DeviceFrameChromeProvider::previewChromeImage(style, colorway, { frameRect.width * scale, frameRect.height * scale });
    if (!image) {
        m_deviceChromeLayer->setContents({});
        m_lastChromeImage.reset();
        return;
    }
    if (m_lastChromeImage && m_lastChromeImage->cacheKey() == image->cacheKey())
        return;
    m_deviceChromeLayer->setContents(*image);
    m_lastChromeImage = std::move(image);
}

// Back to the plain card: the frame's chrome, both shadows, the tilt and the opening's mask go, and
// nothing is left to drag.
void VideoPreviewHostContainerView::resetDeviceFrameLayers()
{
    m_deviceChromeHostView->setHidden(true);
    m_deviceChromeLayer->setContents({});
    m_lastChromeImage.reset();

    m_deviceFramePreviewShadowCache.cancel(true);
    m_currentDeviceFrameFlatShadowKey.reset();
    m_deviceFrameFlatShadowView->setContents({});
    m_deviceFrameFlatShadowView->setOpacity(0);
    m_deviceFrameFlatShadowView->setHidden(true);

    PreviewLayer::Shadow none = m_shadowHostView->shadow();
    none.path.reset();
    none.opacity = 0;
    m_shadowHostView->setShadow(std::move(none));
    m_deviceFrameTiltHostView->setSublayerTransform({});
    m_deviceFrameTiltShadowView->setHidden(true);
    PreviewLayer::Shadow tilted = m_deviceFrameTiltShadowView->shadow();
    tilted.opacity = 0;
    m_deviceFrameTiltShadowView->setShadow(std::move(tilted));

    m_contentClipView->setMask(std::nullopt);
    m_contentClipView->setBackgroundColor(std::nullopt);
    m_shadowHostView->setBackgroundColor(plainCardBackground());

    // A drag cut short by the frame going away still ends as one step.
    if (m_deviceFrameOffsetDrag.active)
        handleDeviceFrameOffsetRelease();
    m_deviceFrameOffsetDrag = {};
    refreshDeviceFrameOffsetInput();
}

}
