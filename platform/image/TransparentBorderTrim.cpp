#include "platform/image/TransparentBorderTrim.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/PathResolution.h"
#include "platform/image/AlphaBounds.h"
#include "platform/log/Log.h"
#include "platform/text/FixedPointText.h"

#include <chrono>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <unordered_map>

namespace kestrovane {

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the reference date of stored times.
constexpr double referenceDateOffset = 978'307'200;

const Log& imageLog()
{
    static const Log log("ScreenshotPreviewImages");
    return log;
}

// The crop found for each recent file. A look-up and the store after a scan are separate critical
// sections, so two trims of one file may both scan; both store the same rectangle.
class ScreenshotTransparentTrimCache {
public:
    static constexpr std::size_t limit = 32;

    static ScreenshotTransparentTrimCache& shared()
    {
        static ScreenshotTransparentTrimCache cache;
        return cache;
    }

    std::optional<QRect> cropRect(const ScreenshotTransparentTrimCacheKey& key)
    {
        std::scoped_lock lock(m_lock);
        const auto found = m_cropRects.find(key);
        return found == m_cropRects.end() ? std::nullopt : std::optional(found->second);
    }

    // A key stored again keeps its place: eviction is by first insertion, not by use.
    void store(const QRect& rect, const ScreenshotTransparentTrimCacheKey& key)
    {
        std::scoped_lock lock(m_lock);
        if (!m_cropRects.contains(key))
            m_insertionOrder.push_back(key);
        m_cropRects[key] = rect;
        while (m_insertionOrder.size() > limit) {
            m_cropRects.erase(m_insertionOrder.front());
            m_insertionOrder.pop_front();
        }
    }

private:
    std::mutex m_lock;
    std::unordered_map<ScreenshotTransparentTrimCacheKey, QRect> m_cropRects;
    std::deque<ScreenshotTransparentTrimCacheKey> m_insertionOrder;
};

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The elapsed milliseconds with two decimals, the sizes in and out, and whether they differ.
void logTrim(const char* message, std::optional<const char*> cache, double started, const QImage& input, const QImage& output)
{
    const std::string elapsed = fixedPointText((now() - started) * 1000, 2);
    const bool changed = output.width() != input.width() || output.height() != input.height();
    const LogField sizes[] = { publicField("inputWidth", input.width()), publicField("inputHeight", input.height()),
        publicField("outputWidth", output.width()), publicField("outputHeight", output.height()), publicField("changed", changed) };
    if (cache)
        imageLog().info(message, { publicField("cache", *cache), publicField("elapsed", elapsed), sizes[0], sizes[1], sizes[2], sizes[3], sizes[4] });
    else
        imageLog().info(message, { publicField("elapsed", elapsed), sizes[0], sizes[1], sizes[2], sizes[3], sizes[4] });
}

}

std::optional<ScreenshotTransparentTrimCacheKey> ScreenshotTransparentTrimCacheKey::sourceImage(const std::filesystem::path& path, const QImage& image)
{
    std::optional<FileStatus> status;
    try {
        status = FileSystem::real().statusAtIfPresent(AT_FDCWD, path.string());
    } catch (const std::exception&) {
    }
    if (!status)
        return std::nullopt;
    const double modified = double(status->modification.seconds) + double(status->modification.nanoseconds) / 1e9 - referenceDateOffset;
    return ScreenshotTransparentTrimCacheKey { standardizedFilePath(path.string()), status->size, modified, image.width(), image.height() };
}

QImage applyTransparentTrimCrop(const QImage& image, const QRect& rect)
{
    if (rect.topLeft() == QPoint(0, 0) && rect.size() == image.size())
        return image;
    if (!image.rect().contains(rect) || rect.isEmpty())
        return image;
    // A picture of 32-bit pixels is cut without copying: the crop reads the rows of the picture it
    // came from, which it keeps alive, and is copied only when someone writes to it.
    if (image.depth() == 32) {
        auto* source = new QImage(image);
        const uchar* corner = source->constBits() + qsizetype(rect.y()) * source->bytesPerLine() + qsizetype(rect.x()) * 4;
        QImage view(corner, rect.width(), rect.height(), source->bytesPerLine(), source->format(),
            [](void* held) { delete static_cast<QImage*>(held); }, source);
        view.setDotsPerMeterX(image.dotsPerMeterX());
        view.setDotsPerMeterY(image.dotsPerMeterY());
        return view;
    }
    const QImage cropped = image.copy(rect);
    return cropped.isNull() ? image : cropped;
}

QImage trimTransparentBorder(const QImage& image, const std::optional<ScreenshotTransparentTrimCacheKey>& key, std::stop_token stop)
{
    if (stop.stop_requested())
        return image;
    const double started = now();
    if (image.width() <= 0 || image.height() <= 0 || !image.hasAlphaChannel())
        return image;
    auto& cache = ScreenshotTransparentTrimCache::shared();
    if (key) {
        if (const auto cached = cache.cropRect(*key)) {
            QImage result = applyTransparentTrimCrop(image, *cached);
            logTrim("trimTransparentBorder cache=hit elapsed=%.*fms input=%{public}ldx%{public}ld output=%{public}ldx%{public}ld changed=%{bool,public}d",
                std::nullopt, started, image, result);
            return result;
        }
    }
    const auto bounds = alphaContentBounds(image, stop);
    if (!bounds)
        return image;
    if (bounds->isEmpty()) {
        if (key)
            cache.store(image.rect(), *key);
        return image;
    }
    if (key)
        cache.store(*bounds, *key);
    QImage result = applyTransparentTrimCrop(image, *bounds);
    logTrim("trimTransparentBorder cache=%{public}s elapsed=%.*fms input=%{public}ldx%{public}ld output=%{public}ldx%{public}ld changed=%{bool,public}d",
        key ? "miss" : "none", started, image, result);
    return result;
}

}

std::size_t std::hash<kestrovane::ScreenshotTransparentTrimCacheKey>::operator()(const kestrovane::ScreenshotTransparentTrimCacheKey& key) const noexcept
{
    std::size_t seed = std::hash<std::string>()(key.sourcePath);
    const auto combine = [&](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); };
    combine(std::hash<std::int64_t>()(key.fileSize));
    combine(std::hash<double>()(key.modifiedAt));
    combine(std::hash<int>()(key.width));
    combine(std::hash<int>()(key.height));
    return seed;
}
