#include "app/render/export/VideoWriterSession.h"

#include "app/model/timeline/TimeMapping.h"
#include "app/render/export/ExportFailurePolicy.h"
#include "app/render/export/VideoExporterLog.h"
#include "app/storage/durable/ExportError.h"
#include "platform/text/FixedPointText.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

// The picture turned by the recording's orientation, its extent moved to start at the origin. The
// transform is one of the y-up plane; the pixel rows run top down, so it is applied to them mirrored.
ExtentImage uprightSource(const QImage& picture, const QTransform& orientation)
{
    if (orientation.isIdentity())
        return ExtentImage(picture);
    const QTransform mirror = QTransform::fromScale(1, -1);
    QImage turned = picture.transformed(mirror * orientation * mirror, Qt::SmoothTransformation);
    QRectF extent = orientation.mapRect(QRectF(0, 0, picture.width(), picture.height()));
    ExtentImage placed(turned, { extent.x(), extent.y() });
    if (placed.extent().x == 0 && placed.extent().y == 0)
        return placed;
    return ExtentImage(turned, {});
}

}

MediaTime VideoWriterSession::presentationStamp(MediaTime time, const std::optional<MediaTime>& lastStamp)
{
    if (!lastStamp || !lastStamp->isValid())
        return time;
    if (time.isValid()) {
        if (MediaTime::compare(time, *lastStamp) > 0)
            return time;
        std::int32_t scale = std::max({ 600, lastStamp->timeScale, time.timeScale });
        return *lastStamp + MediaTime::make(1, scale);
    }
    return *lastStamp + MediaTime::make(1, std::max(600, lastStamp->timeScale));
}

void VideoWriterSession::skipFrame(const std::string& message)
{
    VideoExporterLog::logger().error(message);
    if (framesWritten == 0) {
        video.writer->cancelWriting();
        throw ExportError::noVideoFramesWritten();
    }
}

std::shared_ptr<VideoPixelBuffer> VideoWriterSession::renderFrame(const VideoSourceSample& sample, double seconds)
{
    const double sourceTime = TimeMapping::compositionToSource(TimeMapping::displayToComposition(seconds, video.clips), video.clips);
    const double frameSeconds = sample.presentationTime.seconds();
    const std::optional<double> frameTime = std::isfinite(frameSeconds) ? std::optional(frameSeconds) : std::nullopt;
    const ExtentImage source = uprightSource(sample.imageBuffer, video.sourcePreferredTransform);

    auto buffer = video.format.makeOutputPixelBuffer(video.adaptor, video.renderSize);
    if (!buffer) {
        VideoExporterLog::logger().error("Failed to allocate output pixel buffer");
        throw ExportError::exportSessionCreationFailed();
    }
    buffer->colorSpaceName = video.colorSpace;
    buffer->colorTags = bt709ColorTags();
    if (video.format.isTenBit()) {
        // Composed in 8 bits, then converted with the deband noise at the converter's precision.
        if (m_tenBitCanvas.width() != buffer->width() || m_tenBitCanvas.height() != buffer->height())
            m_tenBitCanvas = QImage(buffer->width(), buffer->height(), QImage::Format_ARGB32_Premultiplied);
        video.compose(source, sourceTime, seconds, frameTime, m_tenBitCanvas);
        Yuv420TenBitConverter::convert(m_tenBitCanvas.constBits(), static_cast<std::size_t>(m_tenBitCanvas.bytesPerLine()), buffer->width(),
            buffer->height(), *buffer, debandNoise, static_cast<long long>(std::floor(video.renderRect.x)),
            static_cast<long long>(std::floor(video.renderRect.y)));
    } else {
        // The compositor draws straight into the writer's buffer.
        QImage canvas(buffer->plane(0), buffer->width(), buffer->height(), static_cast<qsizetype>(buffer->bytesPerRow(0)),
            QImage::Format_ARGB32_Premultiplied);
        video.compose(source, sourceTime, seconds, frameTime, canvas);
    }
    return buffer;
}

bool VideoWriterSession::appendVideoSample(MediaTime time)
{
    const VideoSourceSample* sample = source->sampleBuffer(time);
    const MediaTime stamp = presentationStamp(time, lastAppendedFrameTime);
    if (!sample) {
        skipFrame("Skipping video frame at " + fixedPointText(time.seconds(), 3) + "s because no source sample was available.");
    } else {
        if (!(stamp == time))
            ++adjustedVideoPTSCount;
        const double seconds = stamp.seconds();
        if (!std::isfinite(seconds) || seconds < 0) {
            skipFrame("Skipping video frame because presentation time was invalid: " + fixedPointText(seconds, 6));
        } else if (sample->imageBuffer.isNull()) {
            skipFrame("Skipping video frame at " + fixedPointText(seconds, 3) + "s because the sample buffer had no image buffer.");
        } else {
            auto buffer = renderFrame(*sample, seconds);
            if (!video.input->appendPixelBuffer(std::move(buffer), stamp)) {
                VideoExporterLog::logger().error("Failed to append video frame. writerStatus=" + std::to_string(static_cast<int>(video.writer->status())));
                std::rethrow_exception(ExportFailurePolicy::writerFailure(video.writer->error()));
            }
            lastAppendedFrameTime = stamp;
            lastVideoSeconds = std::max(lastVideoSeconds, seconds);
            ++framesWritten;
        }
    }
    ++nextFrameIndex;
    return true;
}

}
