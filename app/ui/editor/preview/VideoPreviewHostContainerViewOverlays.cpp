#include "app/ui/editor/preview/VideoPreviewHostContainerView.h"

namespace kestrovane {

// The device frame lay out and draw their
// own layers; until they do, the preview shows the plain card without them.

void VideoPreviewHostContainerView::applyDeviceFrameLayout(const DeviceFrameLayout&, const Rect&, const VideoPreviewHostConfiguration&)
{
}

void VideoPreviewHostContainerView::resetDeviceFrameLayers()
{
    m_deviceChromeHostView->setHidden(true);
}




}
