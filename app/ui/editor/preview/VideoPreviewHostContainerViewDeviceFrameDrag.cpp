#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/ui/editor/preview/DeviceFrameOffsetInputView.h"

#include <cmath>

namespace kestrovane {

namespace {

// A press that moves no further than this on either axis is a click, not a drag.
constexpr double dragThreshold = 2;

bool contains(const Rect& rect, Point point)
{
    return point.x >= rect.minX() && point.x <= rect.maxX() && point.y >= rect.minY() && point.y <= rect.maxY();
}

}

bool VideoPreviewHostContainerView::deviceFrameOffsetDragAvailable() const
{
    return m_deviceFrameLayout && (m_deviceFrameOffsetDrag.slack.width > 0 || m_deviceFrameOffsetDrag.slack.height > 0);
}

QWidget* VideoPreviewHostContainerView::deviceFrameOffsetInput() const
{
    return m_deviceFrameOffsetInput.data();
}

// The view lets every click through, so the opening takes its input through a widget of its own laid
// above the view: shown over the opening exactly while the picture can be dragged, with the open hand.
void VideoPreviewHostContainerView::refreshDeviceFrameOffsetInput()
{
    const Rect& opening = m_deviceFrameOffsetDrag.screenOpeningInView;
    const bool available = deviceFrameOffsetDragAvailable() && opening.width > 0 && opening.height > 0 && opening.isFinite();
    if (!available || !parentWidget()) {
        if (m_deviceFrameOffsetInput)
            m_deviceFrameOffsetInput->hide();
        return;
    }
    if (!m_deviceFrameOffsetInput || m_deviceFrameOffsetInput->parentWidget() != parentWidget()) {
        delete m_deviceFrameOffsetInput;
        m_deviceFrameOffsetInput = new DeviceFrameOffsetInputView(
            { .press = [this](QPointF global, int clicks) { handleDeviceFrameOffsetPress(deviceFrameViewPoint(global), clicks); },
                .drag = [this](QPointF global) { handleDeviceFrameOffsetDrag(deviceFrameViewPoint(global)); },
                .release = [this] { handleDeviceFrameOffsetRelease(); },
                .grabLost = [this] { handleDeviceFrameOffsetRelease(); } },
            parentWidget());
    }
    const QRectF area(opening.minX(), height() - opening.maxY(), opening.width, opening.height);
    m_deviceFrameOffsetInput->setGeometry(area.translated(pos()).toAlignedRect().intersected(geometry()));
    m_deviceFrameOffsetInput->show();
    m_deviceFrameOffsetInput->raise();
}

// Pointer positions meet the layout once, here, in its y-up space.
Point VideoPreviewHostContainerView::deviceFrameViewPoint(QPointF global) const
{
    const QPointF local = mapFromGlobal(global);
    return { local.x(), height() - local.y() };
}

void VideoPreviewHostContainerView::handleDeviceFrameOffsetPress(Point point, int clickCount)
{
    if (!deviceFrameOffsetDragAvailable() || !contains(m_deviceFrameOffsetDrag.screenOpeningInView, point))
        return;
    if (clickCount < 2) {
        m_deviceFrameOffsetDrag.active = DeviceFrameOffsetDragState::ActiveDrag { point, m_deviceFrameOffsetDrag.currentOffset, false };
        return;
    }
    m_deviceFrameOffsetDrag.active.reset();
    if (const auto viewModel = m_viewModel.lock())
        viewModel->look().resetDeviceFrameContentOffset();
}

// One point of pointer moves the picture one point until it meets an edge; y grows upward, as the
// offsets' y runs downward on the source.
void VideoPreviewHostContainerView::handleDeviceFrameOffsetDrag(Point point)
{
    auto& active = m_deviceFrameOffsetDrag.active;
    if (!active)
        return;
    const double deltaX = point.x - active->startPointInView.x;
    const double deltaY = point.y - active->startPointInView.y;
    const auto viewModel = m_viewModel.lock();
    if (!active->hasMoved) {
        if (!(std::abs(deltaX) > dragThreshold) && !(std::abs(deltaY) > dragThreshold))
            return;
        active->hasMoved = true;
        m_closedHand.hold();
        if (viewModel)
            viewModel->look().beginDeviceFrameOffsetDrag();
    }
    const Size slack = m_deviceFrameOffsetDrag.slack;
    const double x = slack.width > 0 ? active->startOffset.x - deltaX / slack.width : active->startOffset.x;
    const double y = slack.height > 0 ? active->startOffset.y + deltaY / slack.height : active->startOffset.y;
    if (viewModel)
        viewModel->look().updateDeviceFrameContentOffset(x, y);
}

void VideoPreviewHostContainerView::handleDeviceFrameOffsetRelease()
{
    const auto active = std::exchange(m_deviceFrameOffsetDrag.active, std::nullopt);
    if (!active || !active->hasMoved)
        return;
    m_closedHand.release();
    if (const auto viewModel = m_viewModel.lock())
        viewModel->look().endDeviceFrameOffsetDrag();
}

}
