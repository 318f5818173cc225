#include "app/capture/device/session/DeviceCapturePreviewLayer.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>

namespace kestrovane {

void DeviceCapturePreviewLayer::setFrame(std::shared_ptr<const BgraFrame> frame)
{
    std::function<void()> observer;
    {
        std::scoped_lock lock(m_lock);
        m_frame = std::move(frame);
        observer = m_frameObserver;
    }
    if (observer)
        observer();
}

void DeviceCapturePreviewLayer::setFrameObserver(std::function<void()> observer)
{
    std::scoped_lock lock(m_lock);
    m_frameObserver = std::move(observer);
}

std::shared_ptr<const BgraFrame> DeviceCapturePreviewLayer::latestFrame() const
{
    std::scoped_lock lock(m_lock);
    return m_frame;
}

bool DeviceCapturePreviewLayer::isDrawable(const BgraFrame& frame)
{
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    // Rows of whole, 32-bit aligned pixels, all of them in the bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    if (frame.bytesPerRow < rowBytes || frame.bytesPerRow % 4 != 0)
        return false;
    const std::size_t height = static_cast<std::size_t>(frame.height);
    if (frame.bytesPerRow > std::numeric_limits<std::size_t>::max() / height)
        return false;
    return frame.bytes.size() >= frame.bytesPerRow * height;
}

QRect DeviceCapturePreviewLayer::aspectFitRect(int width, int height, const QRect& bounds)
{
    if (width <= 0 || height <= 0 || bounds.isEmpty())
        return {};
    double scale = std::min(static_cast<double>(bounds.width()) / width, static_cast<double>(bounds.height()) / height);
    int fittedWidth = static_cast<int>(std::lround(width * scale));
    int fittedHeight = static_cast<int>(std::lround(height * scale));
    return { bounds.x() + (bounds.width() - fittedWidth) / 2, bounds.y() + (bounds.height() - fittedHeight) / 2, fittedWidth, fittedHeight };
}

void DeviceCapturePreviewLayer::paint(QPainter& painter, const QRect& bounds) const
{
    painter.fillRect(bounds, Qt::black);
    auto frame = latestFrame();
    if (!frame || !isDrawable(*frame))
        return;
    // The frame's memory is borrowed for the draw only; the shared pointer keeps it alive meanwhile.
    QImage picture(frame->bytes.data(), frame->width, frame->height, static_cast<qsizetype>(frame->bytesPerRow), QImage::Format_ARGB32);
    painter.drawImage(aspectFitRect(frame->width, frame->height, bounds), picture);
}

}
