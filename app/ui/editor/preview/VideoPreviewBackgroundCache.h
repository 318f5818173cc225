#pragma once

#include "app/model/tracks/VideoMosaicTrack.h"
#include "app/ui/editor/preview/PreviewFrameImage.h"
#include "platform/geometry/Size.h"

#include <QImage>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class MainExecutor;

// The blurred copy of the video behind the preview's canvas: a picture of the current frame covering
// the canvas, blurred and darkened, rendered off the main thread. Each request cancels the one before,
// and only the newest request's picture is kept and delivered. Main thread only.
class VideoPreviewBackgroundCache {
public:
    // Runs one render off the main thread.
    using RunInBackground = std::function<void(std::function<void()>)>;

    // The regions of the source's pixels that are mosaicked before the blur, so the background never
    // shows what they hide.
    struct Mosaic {
        VideoMosaicTrack track;
        std::vector<Rect> rects;
    };
    // A picture to blur with the mosaic that covers parts of it.
    struct Source {
        Source(PreviewFrameImage image, std::optional<Mosaic> mosaic = std::nullopt)
            : image(std::move(image))
            , mosaic(std::move(mosaic))
        {
        }
        PreviewFrameImage image;
        std::optional<Mosaic> mosaic;
    };

    VideoPreviewBackgroundCache(MainExecutor&, RunInBackground);
    ~VideoPreviewBackgroundCache();
    VideoPreviewBackgroundCache(const VideoPreviewBackgroundCache&) = delete;
    VideoPreviewBackgroundCache& operator=(const VideoPreviewBackgroundCache&) = delete;

    // Renders the source covering the render size × scale, blurred by the radius × scale (at least 1)
    // under a 30 % black wash; the completion runs on the main thread with the picture, unless a newer
    // request or a cancellation came first.
    void scheduleRender(Source, Size renderSize, double blurRadius, double scale, std::function<void(const QImage&)> completion);
    // Drops the running render: its picture is never delivered.
    void cancel();

    // The last picture delivered; null before the first.
    const QImage& image() const { return m_image; }
    int generation() const { return m_generation; }
    // When the last quarter-scale render was asked for.
    double lastLowResRenderAt = 0;

    // The picture itself, on the calling thread; null when it cannot be made (also when the mosaic
    // cannot be laid over the source).
    static QImage render(const Source&, Size renderSize, double blurRadius, double scale);

private:
    struct Task {
        std::atomic<bool> cancelled = false;
    };

    MainExecutor& m_executor;
    RunInBackground m_runInBackground;
    QImage m_image;
    std::shared_ptr<Task> m_task;
    int m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}
