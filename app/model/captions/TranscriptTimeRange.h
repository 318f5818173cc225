#pragma once

#include "platform/json/CodingError.h"

#include <nlohmann/json_fwd.hpp>

namespace kestrovane {

// A stretch of time in seconds with a positive length: both bounds finite, the start at least 0 and
// the end after the start. No other range can be made.
class TranscriptTimeRange {
public:
    // Throws TranscriptError::invalidTimeRange.
    TranscriptTimeRange(double start, double end);

    static bool isValid(double start, double end);

    double start() const { return m_start; }
    double end() const { return m_end; }
    double duration() const { return m_end - m_start; }

    // Both members are required numbers; a range that breaks the rule fails with invalidTimeRange.
    static TranscriptTimeRange decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptTimeRange&, const CodingPath& = {});

    bool operator==(const TranscriptTimeRange&) const = default;

private:
    double m_start;
    double m_end;
};

}
