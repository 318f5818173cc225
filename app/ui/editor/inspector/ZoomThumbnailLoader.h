#pragma once

#include "platform/exec/MainExecutor.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

namespace kestrovane {

class WorkerPool;
class ZoomSpan;

// The picture behind the manual focus editor: one frame of the source video at the span's middle,
// upright by its display matrix and at most 640 × 640. A request waits 200 ms for the span to settle (a
// new request, or a cancel, replaces it), then decodes on the worker pool; the picture is handed over on
// the main thread only while its request is still the current one. The source named by a project is
// outside input: only a regular file of the imported kinds opens, a picture may read only so much of
// the file, and every failure gives no picture and one log line. Main thread only.
class ZoomThumbnailLoader {
public:
    static constexpr double debounceSeconds = 0.2;
    static constexpr int maximumSide = 640;
    static constexpr std::int64_t maximumPacketsPerPicture = 600;

    // Reads one picture of the file at a source time; throws on failure, CancellationError on a stop.
    using Decode = std::function<std::optional<QImage>(const std::string& path, double time, std::stop_token)>;

    ZoomThumbnailLoader(MainExecutor&, WorkerPool&, std::function<void(const QImage&)> onImage, Decode = decodeThumbnail);
    // Cancels what is under way; no picture comes after.
    ~ZoomThumbnailLoader();
    ZoomThumbnailLoader(const ZoomThumbnailLoader&) = delete;
    ZoomThumbnailLoader& operator=(const ZoomThumbnailLoader&) = delete;

    // Loads for the key unless it is the current one; a new key supersedes the load under way.
    void request(const std::string& key, const std::string& path, double time);
    void cancel();
    const std::optional<std::string>& currentKey() const { return m_key; }

    // "<id>:<start>:<end>", the times in their shortest decimal form.
    static std::string key(const ZoomSpan&);
    // The production decode through the project's source-movie reader.
    static std::optional<QImage> decodeThumbnail(const std::string& path, double time, std::stop_token);

private:
    MainExecutor& m_executor;
    WorkerPool& m_pool;
    std::function<void(const QImage&)> m_onImage;
    Decode m_decode;
    std::optional<std::string> m_key;
    std::shared_ptr<std::stop_source> m_stop;
    MainExecutor::Scheduled m_timer;
};

}
