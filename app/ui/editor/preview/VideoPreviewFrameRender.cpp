#include "app/ui/editor/preview/VideoPreviewFrameRender.h"

#include "platform/image/AlphaBounds.h"
#include "platform/image/ImageFormat.h"

#include <cstring>

namespace kestrovane {

void VideoPreviewFrameRender::run()
{
    PreviewFrameImage placed = image;
    if (mosaic && !mosaicRects.empty() && image.pixels && mosaicFrameInto(*image.pixels, *mosaic, mosaicRects, m_mosaicFrame, m_mosaicScratch))
        placed.pixels = std::shared_ptr<const QImage>(std::shared_ptr<void>(), &m_mosaicFrame);
    drawn = placed.drawInto(target, m_scaling);
    // Read here, off the main thread, so that the compositor need not draw what lies beneath the frame.
    opaque = drawn && isFullyOpaque(target);
    // The decoded picture goes back to the player's pool as soon as nothing here refers to it.
    image.pixels.reset();
}

bool mosaicFrameInto(const QImage& frame, const VideoMosaicTrack& mosaic, const std::vector<Rect>& rects, QImage& into,
    VideoMosaicTrack::Scratch& scratch)
{
    if (into.size() != frame.size() || into.format() != imagePixelFormat)
        into = QImage(frame.size(), imagePixelFormat);
    if (into.isNull() || frame.depth() != 32)
        return false;
    const std::size_t rowBytes = std::size_t(frame.width()) * 4;
    for (int row = 0; row < frame.height(); ++row)
        std::memcpy(into.scanLine(row), frame.constScanLine(row), rowBytes);
    mosaic.applyRectsInto(ExtentImage(frame), rects, into, into.rect(), scratch);
    return true;
}

}
