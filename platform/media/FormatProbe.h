#pragma once

// Opening a movie for reading and the spans of its streams, for the probes of this folder.

#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaAsset.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace kestrovane {

using FormatContextPointer = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// Throws MediaError (openFailed) naming the file when it cannot be opened as a movie.
FormatContextPointer openMovieForReading(const std::filesystem::path&);

// Per stream, in stream order: the span its header gives, else the span of its packets, read in one
// pass over the file for every stream that needs it. Invalid for a stream without samples.
std::vector<MediaTimeRange> streamTimeRanges(AVFormatContext&);

}
