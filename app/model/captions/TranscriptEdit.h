#pragma once

#include "app/model/captions/TranscriptTimeRange.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>

namespace kestrovane {

// One edit of one recognition segment in the first transcript layout: what the caption made from the
// segment changes. An absent field takes the segment's own value.
struct TranscriptEdit {
    Uuid segmentID;
    std::optional<std::string> text;
    std::optional<TranscriptTimeRange> audioRange;

    static TranscriptEdit decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptEdit&, const CodingPath& = {});

    bool operator==(const TranscriptEdit&) const;
};

}
