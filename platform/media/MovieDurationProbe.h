#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace kestrovane {

// Asked between FFmpeg's reads: true ends the probe early, with no duration.
using ProbeInterrupt = std::function<bool()>;

// A movie's length in seconds as its container reports it: the format's duration, else the video
// stream's duration on its time base. Counts only when finite and above zero. Anything that is not a
// regular file (a folder, a named pipe, a device) is never opened. A file that cannot be read as a
// movie, a stopped probe and a length that does not count all give none. Blocks while it reads: run
// it on a worker.
std::optional<double> probeMovieDuration(const std::filesystem::path&, const ProbeInterrupt& = {});

}
