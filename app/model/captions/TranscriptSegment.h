#pragma once

#include "app/model/captions/TranscriptTimeRange.h"
#include "platform/uuid/Uuid.h"

#include <string>

namespace kestrovane {

// One recognised piece of text as transcription delivered it; its limits are the recognition's.
struct TranscriptSegment {
    Uuid id;
    TranscriptTimeRange audioRange;
    std::string text;

    static TranscriptSegment decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptSegment&, const CodingPath& = {});

    bool operator==(const TranscriptSegment&) const;
};

}
