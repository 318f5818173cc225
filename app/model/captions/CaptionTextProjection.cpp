#include "app/model/captions/CaptionTextProjection.h"

#include "platform/text/TextBreaks.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

CaptionTextProjection::CaptionTextProjection(TranscriptCaption caption, const TextBoundaryProviding& provider)
    : m_caption(std::move(caption))
{
    if (m_caption.words) {
        m_wordMidpoints.reserve(m_caption.words->size());
        for (const auto& word : *m_caption.words)
            m_wordMidpoints.push_back(word.audioRange.start() + (word.audioRange.end() - word.audioRange.start()) * 0.5);
        return;
    }
    m_indices = graphemeBoundaries(m_caption.text);
    auto count = static_cast<std::int64_t>(m_indices.size() - 1);
    std::vector<std::int64_t> kept;
    for (std::int64_t offset : provider.boundaries(m_caption.text)) {
        if (offset >= 0 && offset <= count)
            kept.push_back(offset);
    }
    if (kept.empty()) {
        // No word to cut by (punctuation, symbols, empty text): any character boundary will do.
        for (std::int64_t offset = 0; offset <= count; ++offset)
            m_boundaries.push_back(offset);
        return;
    }
    kept.push_back(0);
    kept.push_back(count);
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    m_boundaries = std::move(kept);
}

std::size_t CaptionTextProjection::firstWord(double atOrAfter) const
{
    return static_cast<std::size_t>(std::lower_bound(m_wordMidpoints.begin(), m_wordMidpoints.end(), atOrAfter) - m_wordMidpoints.begin());
}

std::int64_t CaptionTextProjection::boundary(double at) const
{
    auto count = static_cast<double>(m_indices.size() - 1);
    const auto& range = m_caption.audioRange;
    double fraction = (at - range.start()) / (range.end() - range.start());
    fraction = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
    double target = std::round(count * fraction);
    auto after = std::lower_bound(m_boundaries.begin(), m_boundaries.end(), target, [](std::int64_t offset, double value) { return static_cast<double>(offset) < value; });
    if (after == m_boundaries.begin())
        return *after;
    if (after == m_boundaries.end())
        return m_boundaries.back();
    auto before = std::prev(after);
    // A tie goes to the earlier boundary.
    return static_cast<double>(*after) - target < target - static_cast<double>(*before) ? *after : *before;
}

std::string CaptionTextProjection::text(const TranscriptTimeRange& range) const
{
    if (m_caption.words) {
        std::size_t first = firstWord(range.start());
        std::size_t last = firstWord(range.end());
        std::string text;
        for (std::size_t index = first; index < last; ++index)
            text += (*m_caption.words)[index].text;
        return text;
    }
    auto from = static_cast<std::size_t>(boundary(range.start()));
    auto to = static_cast<std::size_t>(boundary(range.end()));
    if (to <= from)
        return {};
    return m_caption.text.substr(m_indices[from], m_indices[to] - m_indices[from]);
}

}
