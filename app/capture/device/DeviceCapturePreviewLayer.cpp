#include "app/capture/device/DeviceCapturePreviewLayer.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace kestrovane {

void DeviceCapturePreviewLayer::setFrame(std::shared_ptr<const BgraFrame> frame)
{
    std::scoped_lock lock(m_lock);
    m_frame = std::move(frame);
}

std::shared_ptr<const BgraFrame> DeviceCapturePreviewLayer::latestFrame() const
{
    std::scoped_lock lock(m_lock);
    return m_frame;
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
    if (!frame)
        return;
    // The frame's memory is borrowed for the draw only; the shared pointer keeps it alive meanwhile.
    QImage picture(frame->bytes.data(), frame->width, frame->height, static_cast<qsizetype>(frame->bytesPerRow), QImage::Format_ARGB32);
    painter.drawImage(aspectFitRect(frame->width, frame->height, bounds), picture);
}

}
