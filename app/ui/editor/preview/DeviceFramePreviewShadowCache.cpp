#include "app/ui/editor/preview/DeviceFramePreviewShadowCache.h"

#include "app/model/look/DeviceFrameColorway.h"
#include "app/render/ExportFrameCompositor.h"
#include "app/render/core/LruImageCache.h"
#include "app/render/layers/LayerCompositing.h"
#include "app/render/layers/VideoExportImages.h"
#include "platform/exec/MainExecutor.h"
#include "platform/json/EnumRawValues.h"

#include <bit>
#include <cmath>
#include <limits>

namespace kestrovane {

struct DeviceFramePreviewShadowCache::Task {
    DeviceFrameFlatShadowRenderRequest request;
    std::int64_t generation = 0;
    std::function<void()> completion;
    std::stop_source stop;
    MainExecutor::Scheduled debounce;
};

DeviceFrameFlatShadowRenderKey DeviceFrameFlatShadowRenderKey::make(DeviceFrameStyle style, DeviceFrameColorway colorway, int pixelWidth,
    int pixelHeight, DeviceFrameScreenCorners corners, double displayScale, double shadowRadius, double shadowOffset)
{
    std::string geometry = std::string(rawValue(style)) + ":" + std::string(rawValue(resolvedColorway(colorway, style))) + ":"
        + std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) + ":" + (corners == DeviceFrameScreenCorners::bottomOnly ? "bottom" : "all");
    std::string cache = geometry + ":s" + (displayScale >= 1.5 ? "2" : "1") + ":r" + std::to_string(std::bit_cast<std::uint64_t>(shadowRadius))
        + ":o" + std::to_string(std::bit_cast<std::uint64_t>(shadowOffset));
    return { std::move(geometry), std::move(cache) };
}

DeviceFramePreviewShadowCache::DeviceFramePreviewShadowCache(Services services)
    : m_services(std::move(services))
{
}

DeviceFramePreviewShadowCache::~DeviceFramePreviewShadowCache()
{
    *m_alive = false;
    dropTask();
}

LruImageCache& DeviceFramePreviewShadowCache::sharedBitmaps()
{
    static LruImageCache bitmaps(std::numeric_limits<std::size_t>::max(), sharedCostLimit);
    return bitmaps;
}

LruImageCache& DeviceFramePreviewShadowCache::bitmaps() const
{
    return m_services.bitmaps ? *m_services.bitmaps : sharedBitmaps();
}

double DeviceFramePreviewShadowCache::shadowPad(double radius, double offset)
{
    return std::ceil(3 * std::max(0.0, radius) + std::abs(offset)) + 2;
}

void DeviceFramePreviewShadowCache::request(DeviceFrameFlatShadowRenderRequest request, std::function<void()> completion)
{
    if (m_requestedKey == request.key)
        return;
    m_requestedKey = request.key;
    ++m_generation;
    dropTask();

    if (auto image = bitmaps().find(request.key.cacheID)) {
        const double pad = shadowPad(request.shadowRadius, request.shadowOffsetY);
        const Size frame { std::max(1.0, std::round(request.frameSize.width)), std::max(1.0, std::round(request.frameSize.height)) };
        m_bitmap = DeviceFramePreviewShadowBitmap { std::move(*image), { pad, pad, frame.width, frame.height } };
        m_bitmapKey = request.key;
        if (completion)
            completion();
        return;
    }

    auto task = std::make_shared<Task>();
    task->request = std::move(request);
    task->generation = m_generation;
    task->completion = std::move(completion);
    m_task = task;
    // Waited out on the main thread, where a newer request cancels it before any pixel is touched.
    const std::weak_ptr<bool> alive = m_alive;
    task->debounce = m_services.executor->postAfter(debounceSeconds, [this, alive, task] {
        if (alive.lock() && m_task == task && !task->stop.stop_requested())
            startRender(task);
    });
}

// The worker holds a copy of the request and the task only weakly: whatever the task owns is
// released on the main thread, where it was made.
void DeviceFramePreviewShadowCache::startRender(const std::shared_ptr<Task>& task)
{
    MainExecutor* executor = m_services.executor;
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<Task> weakTask = task;
    m_services.renderInBackground([this, alive, executor, weakTask, request = task->request, stop = task->stop.get_token()] {
        if (stop.stop_requested())
            return;
        auto bitmap = render(request, stop);
        if (stop.stop_requested())
            return;
        executor->post([this, alive, weakTask, bitmap = std::move(bitmap)]() mutable {
            const auto task = weakTask.lock();
            if (alive.lock() && task)
                finish(task, std::move(bitmap));
        });
    });
}

void DeviceFramePreviewShadowCache::finish(const std::shared_ptr<Task>& task, std::optional<DeviceFramePreviewShadowBitmap> bitmap)
{
    if (task->generation != m_generation || m_requestedKey != task->request.key || task->stop.stop_requested())
        return;
    m_task.reset();
    if (!bitmap) {
        m_requestedKey.reset();
        return;
    }
    bitmaps().insert(task->request.key.cacheID, bitmap->image);
    m_bitmap = std::move(bitmap);
    m_bitmapKey = task->request.key;
    if (task->completion)
        task->completion();
}

void DeviceFramePreviewShadowCache::cancel(bool clearBitmap)
{
    ++m_generation;
    dropTask();
    m_requestedKey.reset();
    if (clearBitmap) {
        m_bitmap.reset();
        m_bitmapKey.reset();
    }
}

void DeviceFramePreviewShadowCache::dropTask()
{
    if (!m_task)
        return;
    m_task->debounce.cancel();
    m_task->stop.request_stop();
    m_task.reset();
}

std::optional<DeviceFramePreviewShadowBitmap> DeviceFramePreviewShadowCache::render(const DeviceFrameFlatShadowRenderRequest& request, std::stop_token stop)
{
    const Size frame = request.frameSize;
    const double radius = request.shadowRadius;
    const double offset = request.shadowOffsetY;
    if (!std::isfinite(frame.width) || !std::isfinite(frame.height) || !(frame.width > 0) || !(frame.height > 0) || !std::isfinite(radius)
        || !std::isfinite(offset) || request.chrome.isNull())
        return std::nullopt;
    const double width = std::max(1.0, std::round(frame.width));
    const double height = std::max(1.0, std::round(frame.height));
    const Rect bounds { 0, 0, width, height };

    const ExtentImage chrome = ExportFrameCompositor::placedChrome(request.chrome, bounds, bounds);
    const ExtentImage opening = ExportFrameCompositor::screenMask(request.screenRect, request.screenCornerRadius, request.screenCorners, bounds.size());
    if (chrome.isNull() || stop.stop_requested())
        return std::nullopt;
    const ExtentImage silhouette = opening.isNull() ? chrome : LayerCompositing::compositedOver(opening, chrome);

    const double pad = shadowPad(radius, offset);
    const Rect padded { -pad, -pad, width + 2 * pad, height + 2 * pad };
    const ExtentImage shadow = VideoExportImages::makeDropShadow(silhouette, padded, 1, std::max(0.0, radius), offset);
    if (shadow.isNull() || stop.stop_requested())
        return std::nullopt;
    const ExtentImage whole = LayerCompositing::compositedOver(shadow, LayerCompositing::clearImage(padded));
    if (whole.isNull() || whole.extent() != padded)
        return std::nullopt;
    QImage pixels = whole.pixels().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (pixels.isNull())
        return std::nullopt;
    return DeviceFramePreviewShadowBitmap { std::move(pixels), { pad, pad, width, height } };
}

}
