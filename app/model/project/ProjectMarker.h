#pragma once

#include "platform/json/CodingError.h"
#include "platform/time/Iso8601.h"

#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace kestrovane {

// A marker dropped during recording.
struct ProjectMarker {
    // Seconds on the recording's time line.
    double at = 0;
    std::optional<std::string> label;
    // The clock time at which it was placed.
    std::optional<Iso8601::Instant> wallClock;

    // "at" is required; "label" and "wallClock" (whole-second ISO 8601 text) are written only when present.
    static ProjectMarker decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const ProjectMarker&, const CodingPath& = {});

    bool operator==(const ProjectMarker&) const = default;
};

std::size_t hashValue(const ProjectMarker&);

// The document's date form: ISO 8601 internet date-time in UTC with whole seconds. Reading accepts
// exactly that form; writing refuses an instant outside the years 0001 to 9999 with invalidValue.
Iso8601::Instant decodeDocumentDate(const nlohmann::json&, const CodingPath& = {});
nlohmann::json encodeDocumentDate(const Iso8601::Instant&, const CodingPath& = {});

}
