#pragma once

#include "app/model/captions/TextBoundaryProviding.h"
#include "app/model/captions/TranscriptCaption.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrovane {

// Which part of one caption's text is spoken during a stretch of its audio. With word timings a word
// belongs to the range holding its midpoint; without them the text is cut at the word boundary
// nearest to the range's proportional share of the characters.
class CaptionTextProjection {
public:
    CaptionTextProjection(TranscriptCaption, const TextBoundaryProviding&);

    const TranscriptCaption& caption() const { return m_caption; }
    // Without word timings: allowed cut offsets in characters, ascending, always with 0 and the count.
    const std::vector<std::int64_t>& boundaries() const { return m_boundaries; }
    const std::vector<double>& wordMidpoints() const { return m_wordMidpoints; }

    // Never trimmed; empty when no word or character falls in the range.
    std::string text(const TranscriptTimeRange&) const;

private:
    std::size_t firstWord(double atOrAfter) const;
    std::int64_t boundary(double at) const;

    TranscriptCaption m_caption;
    // Byte offset of every character of the text, then the text's size.
    std::vector<std::size_t> m_indices;
    std::vector<std::int64_t> m_boundaries;
    std::vector<double> m_wordMidpoints;
};

}
