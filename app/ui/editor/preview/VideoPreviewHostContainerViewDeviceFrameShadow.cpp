#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/look/DeviceFrameTiltGeometry.h"

#include <QPainterPath>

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
        const Rect frame = m_shadowHostView->frame();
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
