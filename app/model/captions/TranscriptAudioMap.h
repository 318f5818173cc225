#pragma once

#include "app/model/captions/TranscriptTimeRange.h"

#include <cstddef>
#include <vector>

namespace kestrovane {

// Ties the prepared recognition audio to the source media, span by span. Inside a span the two times
// correspond linearly, endpoint to endpoint. Spans never overlap in either time; gaps are allowed.
class TranscriptAudioMap {
public:
    struct Span {
        TranscriptTimeRange audioRange;
        TranscriptTimeRange sourceRange;

        static Span decode(const nlohmann::json&, const CodingPath& = {});
        static nlohmann::json encode(const Span&, const CodingPath& = {});

        bool operator==(const Span&) const = default;
    };

    static constexpr std::size_t maximumSpanCount = 20000;

    // 1 to 20,000 spans following each other in both times; throws TranscriptError::invalidAudioMapping.
    explicit TranscriptAudioMap(std::vector<Span> spans);

    const std::vector<Span>& spans() const { return m_spans; }
    // The audio ranges with every run of exactly touching ranges joined; derived, never written.
    const std::vector<TranscriptTimeRange>& coverage() const { return m_coverage; }

    // Whether one coverage entry holds the whole range; a bisection over the coverage.
    bool covers(const TranscriptTimeRange&) const;

    // The JSON form is {"spans": [...]}; the span count is checked before the spans are read.
    static TranscriptAudioMap decode(const nlohmann::json&, const CodingPath& = {});
    static nlohmann::json encode(const TranscriptAudioMap&, const CodingPath& = {});

    bool operator==(const TranscriptAudioMap&) const = default;

private:
    std::vector<Span> m_spans;
    std::vector<TranscriptTimeRange> m_coverage;
};

}
