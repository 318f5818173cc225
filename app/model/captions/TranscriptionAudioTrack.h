#pragma once

#include "app/model/captions/TranscriptTimeRange.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// One audio track of a media file, as captions can be generated from it. Times are seconds of source
// time.
struct TranscriptionAudioTrack {
    std::int32_t id = 0;
    double startTime = 0;
    double duration = 0;
    std::int64_t channelCount = 0;
    std::optional<std::string> languageTag;
    // Where the track carries sound; none when that was not measured.
    std::optional<std::vector<TranscriptTimeRange>> audibleRanges;

    bool operator==(const TranscriptionAudioTrack&) const = default;
};

}
