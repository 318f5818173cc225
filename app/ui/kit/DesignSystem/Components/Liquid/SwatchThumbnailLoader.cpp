#include "app/ui/kit/DesignSystem/Components/Liquid/SwatchThumbnailLoader.h"

#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/BoundedImageDecoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

namespace kestrovane {

namespace {

// Closes the descriptor when the read is done.
struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

}

SwatchThumbnailLoader::Load::Load(std::shared_ptr<std::stop_source> stop)
    : m_stop(std::move(stop))
{
}

SwatchThumbnailLoader::Load& SwatchThumbnailLoader::Load::operator=(Load&& other)
{
    if (this != &other) {
        cancel();
        m_stop = std::move(other.m_stop);
    }
    return *this;
}

SwatchThumbnailLoader::Load::~Load()
{
    cancel();
}

void SwatchThumbnailLoader::Load::cancel()
{
    if (m_stop)
        m_stop->request_stop();
    m_stop.reset();
}

std::optional<QImage> SwatchThumbnailLoader::readThumbnail(const std::filesystem::path& path, int pixelSize, std::stop_token stop)
{
    const int bound = std::min(pixelSize, maximumPixelSize);
    if (bound < 1)
        return std::nullopt;
    // Non-blocking, so opening a FIFO without a writer returns at once; fstat then refuses it.
    const Descriptor file { ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) };
    if (file.fd < 0)
        return std::nullopt;
    struct stat status {};
    if (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0
        || static_cast<std::uintmax_t>(status.st_size) > maximumFileSize)
        return std::nullopt;
    if (stop.stop_requested())
        return std::nullopt;
    // The decoder reads the very file checked above, through its descriptor.
    return BoundedImageDecoder::decode("/proc/self/fd/" + std::to_string(file.fd), bound);
}

SwatchThumbnailLoader::Load SwatchThumbnailLoader::load(const std::filesystem::path& path, int pixelSize, WorkerPool& pool, MainExecutor& executor,
    Done done)
{
    auto stop = std::make_shared<std::stop_source>();
    pool.submit([path, pixelSize, &executor, done = std::move(done), stop](std::stop_token poolStop) mutable {
        if (stop->stop_requested() || poolStop.stop_requested())
            return;
        std::stop_source both;
        std::stop_callback fromLoad(stop->get_token(), [&both] { both.request_stop(); });
        std::stop_callback fromPool(poolStop, [&both] { both.request_stop(); });
        std::optional<QImage> thumbnail = readThumbnail(path, pixelSize, both.get_token());
        executor.post([stop, done = std::move(done), thumbnail = std::move(thumbnail)]() mutable {
            if (!stop->stop_requested())
                done(std::move(thumbnail));
        });
    });
    return Load(std::move(stop));
}

}
