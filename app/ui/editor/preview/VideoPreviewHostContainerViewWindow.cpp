#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/ui/editor/preview/VideoPreviewFrameSource.h"

#include <QEvent>
#include <QScreen>
#include <QWindow>

namespace kestrovane {

QWindow* VideoPreviewHostContainerView::hostWindow() const
{
    const QWidget* top = window();
    return top ? top->windowHandle() : nullptr;
}

double VideoPreviewHostContainerView::currentDisplayScale() const
{
    return std::max(1.0, devicePixelRatioF());
}

void VideoPreviewHostContainerView::syncDisplayLinkState()
{
    const auto viewModel = m_viewModel.lock();
    const bool isVideo = viewModel && viewModel->project->mediaKind == MediaKind::video;
    const bool isActive = viewModel && (*viewModel->playback().isPlaying() || *viewModel->playback().isPreviewScrubbing());
    m_frameScheduler.syncDisplayLink(hostWindow(), isVideo, isActive);
}

// The layout of a new size: the layers and the decoration in one batch, then one draw.
void VideoPreviewHostContainerView::applyLayoutAndDecoration()
{
    updateLayout();
    applyDecorationState();
    QWidget::update();
    requestGatedDraw();
}

void VideoPreviewHostContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (devicePixelRatioF() != m_lastDevicePixelRatio) {
        handleBackingChange();
        return;
    }
    applyLayoutAndDecoration();
}

void VideoPreviewHostContainerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (hostWindow() != m_window)
        handleWindowChange();
    if (devicePixelRatioF() != m_lastDevicePixelRatio)
        handleBackingChange();
}

bool VideoPreviewHostContainerView::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::ParentChange && hostWindow() != m_window)
        handleWindowChange();
    return handled;
}

void VideoPreviewHostContainerView::observeWindow(QWindow* window)
{
    QObject::disconnect(m_screenChange);
    m_window = window;
    if (window)
        m_screenChange = QObject::connect(window, &QWindow::screenChanged, this, [this] { handleBackingChange(); });
}

// Moved into another window (or out of one): observe it, size the drawable for it, run the link
// there and draw at once.
void VideoPreviewHostContainerView::handleWindowChange()
{
    observeWindow(hostWindow());
    m_frameScheduler.syncWindowMotionObservation(m_window);
    syncDrawableSize();
    syncDisplayLinkState();
    if (!m_frameSource->lastPixelBuffer())
        m_frameSource->requestNotificationOfMediaDataChange();
    m_previewNeedsImmediateRefresh = true;
    requestGatedDraw();
}

// Another screen or pixel ratio: everything is laid out and decorated anew for it.
void VideoPreviewHostContainerView::handleBackingChange()
{
    m_lastDevicePixelRatio = devicePixelRatioF();
    updateLayout();
    m_lastAppliedDecorationSnapshot.reset();
    applyDecorationState();
    QWidget::update();
    requestGatedDraw();
}

}
