#pragma once

#include "app/model/look/DeviceFrameColorway.h"
#include "app/model/look/DeviceFrameMetrics.h"
#include "platform/geometry/Rect.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrovane {

class LruImageCache;
class MainExecutor;

// What a flat device-frame shadow is made of. The geometry part names the silhouette alone, so a
// change of the shadow's own parameters keeps it; the cache part adds the scale class and the shadow.
struct DeviceFrameFlatShadowRenderKey {
    std::string geometryID;
    std::string cacheID;

    // The radius and offset enter as the bit patterns of the doubles, so no rounding joins two shadows.
    static DeviceFrameFlatShadowRenderKey make(DeviceFrameStyle, DeviceFrameColorway, int pixelWidth, int pixelHeight, DeviceFrameScreenCorners,
        double displayScale, double shadowRadius, double shadowOffset);

    bool operator==(const DeviceFrameFlatShadowRenderKey&) const = default;
};

// One silhouette to blur: the chrome at the bitmap's pixel size with its screen opening (y up) filled.
struct DeviceFrameFlatShadowRenderRequest {
    DeviceFrameFlatShadowRenderKey key;
    QImage chrome;
    Size frameSize;
    Rect screenRect;
    double screenCornerRadius = 0;
    DeviceFrameScreenCorners screenCorners = DeviceFrameScreenCorners::all;
    double shadowRadius = 0;
    double shadowOffsetY = 0;
};

// A rendered shadow and where the frame's own pixels lie inside it (y up).
struct DeviceFramePreviewShadowBitmap {
    QImage image;
    Rect frameRectInImage;

    bool operator==(const DeviceFramePreviewShadowBitmap& other) const
    {
        return image.cacheKey() == other.image.cacheKey() && frameRectInImage == other.frameRectInImage;
    }
};

// The flat shadow of one preview: the bitmap last delivered, the request in flight, and a render off
// the main thread that waits out a burst of requests first. Bitmaps are shared by every preview of the
// process through one cost-limited cache, written on the main thread only. Main thread only.
class DeviceFramePreviewShadowCache {
public:
    // A render that arrives this long after the request: a burst of requests closer together renders
    // only its last.
    static constexpr double debounceSeconds = 0.045;
    static constexpr std::size_t sharedCostLimit = 64 * 1024 * 1024;

    struct Services {
        MainExecutor* executor = nullptr;
        // Runs a render off the main thread.
        std::function<void(std::function<void()>)> renderInBackground;
        // The process's shared cache when none.
        LruImageCache* bitmaps = nullptr;
    };

    explicit DeviceFramePreviewShadowCache(Services);
    // Cancels the render in flight.
    ~DeviceFramePreviewShadowCache();
    DeviceFramePreviewShadowCache(const DeviceFramePreviewShadowCache&) = delete;
    DeviceFramePreviewShadowCache& operator=(const DeviceFramePreviewShadowCache&) = delete;

    // The process's cache of rendered shadows by `cacheID`, 64 MiB of pixels.
    static LruImageCache& sharedBitmaps();

    // Delivers a bitmap for the request: from the cache at once, or after a debounced render. The
    // completion runs on the main thread after a delivery, never after a failed render. The same key
    // asked again does nothing.
    void request(DeviceFrameFlatShadowRenderRequest, std::function<void()> completion);
    // Abandons any pending render; the delivered bitmap stays unless told.
    void cancel(bool clearBitmap);

    const std::optional<DeviceFramePreviewShadowBitmap>& bitmap() const { return m_bitmap; }
    const std::optional<DeviceFrameFlatShadowRenderKey>& bitmapKey() const { return m_bitmapKey; }
    const std::optional<DeviceFrameFlatShadowRenderKey>& requestedKey() const { return m_requestedKey; }
    std::int64_t generation() const { return m_generation; }
    bool hasTask() const { return m_task != nullptr; }

    // The margin around the frame that the blur and the offset reach.
    static double shadowPad(double radius, double offset);
    // The silhouette blurred and moved; none for sizes, radii or offsets that are not finite or not
    // positive, a missing chrome or no memory. Stops early, with none, when asked to.
    static std::optional<DeviceFramePreviewShadowBitmap> render(const DeviceFrameFlatShadowRenderRequest&, std::stop_token = {});

private:
    struct Task;
    void startRender(const std::shared_ptr<Task>&);
    void dropTask();
    void finish(const std::shared_ptr<Task>&, std::optional<DeviceFramePreviewShadowBitmap>);
    LruImageCache& bitmaps() const;

    Services m_services;
    std::optional<DeviceFramePreviewShadowBitmap> m_bitmap;
    std::optional<DeviceFrameFlatShadowRenderKey> m_bitmapKey;
    std::optional<DeviceFrameFlatShadowRenderKey> m_requestedKey;
    std::int64_t m_generation = 0;
    std::shared_ptr<Task> m_task;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}
