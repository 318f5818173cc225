#include "app/model/tracks/CaptionRenderTrack.h"

#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/project/Project.h"
#include "app/model/tracks/CaptionOutputError.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

CaptionRenderTrack CaptionRenderTrack::make(const Project& project)
{
    std::vector<TranscriptCaptionCue> cues;
    std::optional<std::string> language;
    if (project.transcript) {
        const TranscriptDocument& transcript = *project.transcript;
        language = transcript.recognition().language();
        if (project.captionsEnabled) {
            cues = CaptionTimelineMapper::cues(transcript.captions(), transcript.recognition().id(), transcript.recognition().audioMap(), project.clips,
                NaturalLanguageTextBoundaryProvider {});
        }
    }
    return CaptionRenderTrack(std::move(cues), std::move(language), project.captionAppearance);
}

CaptionRenderTrack::CaptionRenderTrack(std::vector<TranscriptCaptionCue> cues, std::optional<std::string> language, CaptionAppearance appearance)
    : m_cues(std::move(cues))
    , m_language(std::move(language))
    , m_appearance(std::move(appearance))
{
    std::stable_sort(m_cues.begin(), m_cues.end(),
        [](const TranscriptCaptionCue& left, const TranscriptCaptionCue& right) { return left.displayRange.start() < right.displayRange.start(); });
    m_maximumEndThroughIndex.reserve(m_cues.size());
    double maximum = 0;
    for (const auto& cue : m_cues) {
        maximum = std::max(maximum, cue.displayRange.end());
        m_maximumEndThroughIndex.push_back(maximum);
    }
}

std::optional<std::string> CaptionRenderTrack::text(double displayTime) const
{
    if (!std::isfinite(displayTime) || displayTime < 0)
        return std::nullopt;
    auto started = std::upper_bound(m_cues.begin(), m_cues.end(), displayTime,
        [](double time, const TranscriptCaptionCue& cue) { return time < cue.displayRange.start(); });
    // Walk back from the last cue that has started; the running maximum stops the walk as soon as
    // no earlier cue can still be showing. Then collect forwards, so the texts come in start order.
    auto end = static_cast<std::size_t>(started - m_cues.begin());
    std::size_t from = end;
    while (from > 0 && m_maximumEndThroughIndex[from - 1] > displayTime)
        --from;
    std::string joined;
    bool first = true;
    for (std::size_t index = from; index < end; ++index) {
        const auto& cue = m_cues[index];
        if (cue.displayRange.end() <= displayTime)
            continue;
        if (!first)
            joined += '\n';
        joined += cue.text;
        first = false;
    }
    std::string_view trimmed = trimmedWhitespaceAndNewlines(joined);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

void CaptionRenderTrack::validateRendering(Size canvasSize, std::optional<double> keystrokeScale, const LayoutCheck& fits) const
{
    std::vector<double> times;
    times.reserve(m_cues.size() * 2);
    for (const auto& cue : m_cues) {
        times.push_back(cue.displayRange.start());
        times.push_back(cue.displayRange.end());
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::optional<std::string> lastLaidOut;
    for (double time : times) {
        auto text = this->text(time);
        if (!text || text == lastLaidOut)
            continue;
        if (!fits(*text, canvasSize, keystrokeScale, m_language, m_appearance))
            throw CaptionOutputError(CaptionOutputError::Kind::textDoesNotFit);
        lastLaidOut = std::move(text);
    }
}

}
