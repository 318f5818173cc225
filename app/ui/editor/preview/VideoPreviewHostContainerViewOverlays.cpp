#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

namespace kestrovane {

// The device frame's chrome is not laid out or drawn in the preview yet: until it is, the preview shows
// the plain card's layers in the frame's place.
void VideoPreviewHostContainerView::applyDeviceFrameLayout(const DeviceFrameLayout&, const Rect&, const VideoPreviewHostConfiguration&)
{
}

// Back to the plain card: the frame's chrome and both of its shadows go; the decoration that follows
// gives the card its own shadow again.
void VideoPreviewHostContainerView::resetDeviceFrameLayers()
{
    m_deviceChromeHostView->setHidden(true);
    m_deviceFrameTiltShadowView->setHidden(true);
    m_deviceFrameFlatShadowView->setHidden(true);
}

}
