#pragma once

// The spans of a movie's streams, for the probes of this folder.

#include "platform/media/FFmpegHandles.h"
#include "platform/media/MediaAsset.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace kestrovane {

// Per stream, in stream order: the span its header gives, else the span of its packets, read in one
// pass over the file for every stream that needs it. Invalid for a stream without samples.
std::vector<MediaTimeRange> streamTimeRanges(AVFormatContext&);

}
