#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/look/DeviceFrameTiltGeometry.h"
#include "app/render/deviceframes/DeviceFrameChromeProvider.h"

#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// The project's shadow lengths are meant for a frame whose shorter side is this long.
constexpr double shadowReferenceSide = 300;
constexpr double largestShadowLength = 80;

double heldWithin(double value, double lowest, double highest)
{
    return std::isfinite(value) ? std::clamp(value, lowest, highest) : 0;
}

// Where a layer lies in its parent before the parent's sublayer transform turns it.
Rect untiltedFrame(const PreviewLayer& layer)
{
    const Rect& bounds = layer.bounds();
    const QRectF placed = layer.ownPlacement().mapRect(QRectF(bounds.x, bounds.y, bounds.width, bounds.height));
    return { placed.x(), placed.y(), placed.width(), placed.height() };
}

}

std::optional<DeviceFrameFlatShadowRenderRequest> VideoPreviewHostContainerView::makeDeviceFrameFlatShadowRequest(DeviceFrameStyle style,
    DeviceFrameColorway colorway, Size contentSize, DeviceFrameOrientation orientation, double displayScale) const
{
    const auto metrics = deviceFrameMetrics(style, contentSize, orientation);
    if (!metrics)
        return std::nullopt;
    const Size frame = metrics->frameSize;
    if (!(frame.width > 0) || !(frame.height > 0) || !std::isfinite(frame.width) || !std::isfinite(frame.height))
        return std::nullopt;
    // A picture this long on its longer side is as sharp as a blurred shadow needs at the scale.
    const double budget = displayScale >= 1.5 ? 1200 : 800;
    const double k = budget / std::max(frame.width, frame.height);
    const int pixelWidth = static_cast<int>(std::max(1.0, std::round(frame.width * k)));
    const int pixelHeight = static_cast<int>(std::max(1.0, std::round(frame.height * k)));

    const auto viewModel = m_viewModel.lock();
    if (!viewModel)
        return std::nullopt;
    const ProjectLook& look = viewModel->project->look;
    if (!look.contentShadowEnabled || !(look.contentShadowOpacity > 0) || !(look.contentShadowRadius > 0))
        return std::nullopt;
    const double radius = std::min(look.contentShadowRadius, largestShadowLength);
    auto chrome = DeviceFrameChromeProvider::chromeImage(style, colorway, { double(pixelWidth), double(pixelHeight) });
    if (!chrome)
        return std::nullopt;

    const double sx = pixelWidth / frame.width;
    const double sy = pixelHeight / frame.height;
    const Rect& screen = metrics->screenRect;
    const double offset = heldWithin(look.contentShadowOffsetY, -largestShadowLength, largestShadowLength);
    const double f = std::min(pixelWidth, pixelHeight) / shadowReferenceSide;
    return DeviceFrameFlatShadowRenderRequest {
        .key = DeviceFrameFlatShadowRenderKey::make(style, colorway, pixelWidth, pixelHeight, metrics->screenCorners, displayScale, radius, offset),
        .chrome = std::move(*chrome),
        .frameSize = { double(pixelWidth), double(pixelHeight) },
        .screenRect = { screen.minX() * sx, (frame.height - screen.maxY()) * sy, screen.width * sx, screen.height * sy },
        .screenCornerRadius = metrics->screenCornerRadius * std::min(sx, sy),
        .screenCorners = metrics->screenCorners,
        .shadowRadius = radius * f,
        .shadowOffsetY = offset * f,
    };
}

void VideoPreviewHostContainerView::updateDeviceFrameFlatShadow(DeviceFrameStyle style, DeviceFrameColorway colorway, Size contentSize,
    DeviceFrameOrientation orientation, double displayScale)
{
    auto request = makeDeviceFrameFlatShadowRequest(style, colorway, contentSize, orientation, displayScale);
    if (!request) {
        m_deviceFramePreviewShadowCache.cancel(true);
        m_currentDeviceFrameFlatShadowKey.reset();
        m_deviceFrameFlatShadowView->setContents({});
        m_deviceFrameFlatShadowView->setOpacity(0);
        m_deviceFrameFlatShadowView->setHidden(true);
        return;
    }
    m_currentDeviceFrameFlatShadowKey = request->key;
    const QPointer<VideoPreviewHostContainerView> self(this);
    m_deviceFramePreviewShadowCache.request(std::move(*request), [self] {
        if (!self)
            return;
        self->layoutDeviceFrameFlatShadowLayer();
        if (self->m_lastDecorationState)
            self->applyDeviceFrameShadow(*self->m_lastDecorationState);
    });
    layoutDeviceFrameFlatShadowLayer();
}

// Only the silhouette has to match: while the shadow of new parameters renders, the old one of the
// same frame stays.
void VideoPreviewHostContainerView::layoutDeviceFrameFlatShadowLayer()
{
    const auto& bitmapKey = m_deviceFramePreviewShadowCache.bitmapKey();
    const auto& bitmap = m_deviceFramePreviewShadowCache.bitmap();
    const bool matches = m_currentDeviceFrameFlatShadowKey && bitmapKey && bitmap && bitmapKey->geometryID == m_currentDeviceFrameFlatShadowKey->geometryID;
    const Rect inImage = matches ? bitmap->frameRectInImage : Rect {};
    if (!matches || !(inImage.width > 0) || !(inImage.height > 0)) {
        m_deviceFrameFlatShadowView->setContents({});
        m_deviceFrameFlatShadowView->setHidden(true);
        return;
    }
    const Rect host = untiltedFrame(*m_shadowHostView);
    const double sx = m_shadowHostView->bounds().width / inImage.width;
    const double sy = m_shadowHostView->bounds().height / inImage.height;
    m_deviceFrameFlatShadowView->setFrame(
        { host.minX() - sx * inImage.minX(), host.minY() - sy * inImage.minY(), bitmap->image.width() * sx, bitmap->image.height() * sy });
    m_deviceFrameFlatShadowView->setContents(bitmap->image);
}

// A device frame casts the content shadow itself: an upright frame through the picture of its
// silhouette, a tilted one from its outline projected through the tilt. The frame host never casts one,
// so a card shadow set before the frame came does not stay behind it.
void VideoPreviewHostContainerView::applyDeviceFrameShadow(const PreviewDecorationState& state)
{
    const Rect host = m_shadowHostView->bounds();
    double radius = 0;
    double offset = 0;
    DeviceFrameTilt tilt = DeviceFrameTilt::none;
    if (const auto viewModel = m_viewModel.lock()) {
        const ProjectLook& look = viewModel->project->look;
        radius = heldWithin(look.contentShadowRadius, 0, largestShadowLength);
        offset = heldWithin(look.contentShadowOffsetY, -largestShadowLength, largestShadowLength);
        tilt = look.deviceFrameTilt;
    }
    const auto geometry = DeviceFrameTiltGeometry::make(tilt, host.size(), 1);

    PreviewLayer::Shadow none = m_shadowHostView->shadow();
    none.opacity = 0;
    none.path.reset();
    m_shadowHostView->setShadow(std::move(none));

    const double opacity = state.shadowEnabled ? state.shadowOpacity : 0;
    if (!geometry) {
        PreviewLayer::Shadow flat = m_deviceFrameTiltShadowView->shadow();
        flat.opacity = 0;
        m_deviceFrameTiltShadowView->setShadow(std::move(flat));
        m_deviceFrameTiltShadowView->setHidden(true);
        m_deviceFrameFlatShadowView->setOpacity(state.shadowOpacity);
        m_deviceFrameFlatShadowView->setHidden(!state.shadowEnabled || m_deviceFrameFlatShadowView->contents().isNull());
    } else {
        m_deviceFrameFlatShadowView->setHidden(true);
        const Rect frame = untiltedFrame(*m_shadowHostView);
        const Rect shadowBounds = m_deviceFrameTiltShadowView->bounds();
        const Point centre { shadowBounds.midX(), shadowBounds.midY() };
        QPainterPath outline;
        bool first = true;
        for (const Point corner : { Point { frame.minX(), frame.minY() }, Point { frame.maxX(), frame.minY() }, Point { frame.maxX(), frame.maxY() },
                 Point { frame.minX(), frame.maxY() } }) {
            const Point projected = geometry->projectedCIPoint(corner, centre);
            if (first)
                outline.moveTo(projected.x, projected.y);
            else
                outline.lineTo(projected.x, projected.y);
            first = false;
        }
        outline.closeSubpath();
        const double scale = std::min(host.width, host.height) / shadowReferenceSide;
        PreviewLayer::Shadow tilted = m_deviceFrameTiltShadowView->shadow();
        tilted.opacity = opacity;
        tilted.radius = radius * scale;
        tilted.offset = { 0, -offset * scale };
        tilted.path = std::move(outline);
        m_deviceFrameTiltShadowView->setShadow(std::move(tilted));
        m_deviceFrameTiltShadowView->setHidden(!state.shadowEnabled);
    }
    m_borderLayer->setHidden(true);
}

}
