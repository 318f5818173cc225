#include "platform/media/MovieDurationProbe.h"

#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaError.h"

#include <cmath>
#include <sys/stat.h>

namespace kestrovane {

namespace {

int askInterrupt(void* opaque)
{
    const auto& interrupt = *static_cast<const ProbeInterrupt*>(opaque);
    return interrupt && interrupt() ? 1 : 0;
}

std::optional<double> counted(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return std::nullopt;
    return seconds;
}

}

std::optional<double> probeMovieDuration(const std::filesystem::path& path, const ProbeInterrupt& interrupt)
{
    // Opening a named pipe waits for a writer; no interrupt reaches a blocked open.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    if (interrupt && interrupt())
        return std::nullopt;

    const AVIOInterruptCB callback { askInterrupt, const_cast<ProbeInterrupt*>(&interrupt) };
    FormatContextPointer format;
    try {
        format = openLocalMediaFile(path.string(), &callback);
    } catch (const MediaError&) {
        return std::nullopt;
    }
    // The callback points into this call's frame: no read may ask it after the return.
    format->interrupt_callback = {};
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return counted(static_cast<double>(format->duration) / AV_TIME_BASE);
    const int video = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return std::nullopt;
    const AVStream& stream = *format->streams[video];
    if (stream.duration == AV_NOPTS_VALUE || stream.time_base.den == 0)
        return std::nullopt;
    return counted(static_cast<double>(stream.duration) * av_q2d(stream.time_base));
}

}
