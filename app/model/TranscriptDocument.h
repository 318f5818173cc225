#pragma once

#include "app/model/RetainedJSONObject.h"
#include "platform/uuid/Uuid.h"

#include <optional>

namespace kestrovane {

// A project's transcript, kept whole until the transcript model reads it in full. Reading requires
// an object with "recognition"."source"."projectID", the project the transcript was recognised from.
struct TranscriptDocument {
    PersistedJSONValue::Object members;
    Uuid sourceProjectID;

    static TranscriptDocument decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptDocument&, const CodingPath& = {});

    bool operator==(const TranscriptDocument&) const = default;
};

}
