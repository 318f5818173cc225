#pragma once

#include <QImage>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace kestrovane {

class MainExecutor;
class WorkerPool;

// Reads custom background pictures into swatch thumbnails off the main thread. Such files come with
// projects, possibly from elsewhere, so the read is bounded: only a regular file of at most 256 MB is
// opened (without blocking, so a FIFO or a device never holds a worker), and it is decoded straight to
// the thumbnail's size. Anything refused, missing or undecodable gives no picture.
class SwatchThumbnailLoader {
public:
    static constexpr std::uintmax_t maximumFileSize = 256ull * 1024 * 1024;
    static constexpr int maximumPixelSize = 512;

    using Done = std::function<void(std::optional<QImage>)>;

    // One load under way; cancelling it (or destroying it) means its result is never delivered and
    // its decode does not start if it has not yet.
    class Load {
    public:
        Load() = default;
        Load(Load&&) = default;
        Load& operator=(Load&&);
        ~Load();
        void cancel();
        bool isActive() const { return m_stop != nullptr; }

    private:
        friend class SwatchThumbnailLoader;
        explicit Load(std::shared_ptr<std::stop_source>);
        std::shared_ptr<std::stop_source> m_stop;
    };

    // The thumbnail of the file, its longer side at most the pixel size (itself at most 512); none for
    // anything refused. Checks the stop token before decoding.
    static std::optional<QImage> readThumbnail(const std::filesystem::path&, int pixelSize, std::stop_token = {});

    // Reads on the pool and hands the result to `done` on the main thread's executor, unless the load
    // was cancelled first.
    static Load load(const std::filesystem::path&, int pixelSize, WorkerPool&, MainExecutor&, Done);
};

}
