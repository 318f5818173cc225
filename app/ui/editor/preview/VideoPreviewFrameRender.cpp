#include "app/ui/editor/preview/VideoPreviewFrameRender.h"

#include "platform/image/ImageFormat.h"

#include <cstring>

namespace kestrovane {

void VideoPreviewFrameRender::run()
{
    PreviewFrameImage placed = image;
    if (mosaic && !mosaicRects.empty() && image.pixels && mosaicked(*image.pixels))
        placed.pixels = std::shared_ptr<const QImage>(std::shared_ptr<void>(), &m_mosaicFrame);
    drawn = placed.drawInto(target, m_scaling);
    // The decoded picture goes back to the player's pool as soon as nothing here refers to it.
    image.pixels.reset();
}

// The picture copied into the pooled one (opaque RGB32 pixels are our layout's with full alpha) and
// the regions mosaicked over it.
bool VideoPreviewFrameRender::mosaicked(const QImage& frame)
{
    if (m_mosaicFrame.size() != frame.size() || m_mosaicFrame.format() != imagePixelFormat)
        m_mosaicFrame = QImage(frame.size(), imagePixelFormat);
    if (m_mosaicFrame.isNull() || frame.depth() != 32)
        return false;
    const std::size_t rowBytes = std::size_t(frame.width()) * 4;
    for (int row = 0; row < frame.height(); ++row)
        std::memcpy(m_mosaicFrame.scanLine(row), frame.constScanLine(row), rowBytes);
    mosaic->applyRectsInto(ExtentImage(frame), mosaicRects, m_mosaicFrame, m_mosaicFrame.rect(), m_mosaicScratch);
    return true;
}

}
