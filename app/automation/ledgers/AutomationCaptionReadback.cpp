#include "app/automation/ledgers/AutomationCaptionReadback.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/model/captions/CaptionTimelineMapper.h"
#include "app/model/captions/CaptionTimelineMappingError.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCaptionReadback {

namespace {

using Kind = Failure::Kind;
using Spans = std::vector<TranscriptAudioMap::Span>;
using Placements = std::vector<ClipTimelineMap::Entry>;

nlohmann::json nullable(const std::optional<std::string>& text)
{
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

std::int64_t encodedSize(const nlohmann::json& value)
{
    return static_cast<std::int64_t>(encoded(value).size());
}

// The first span for which `before` no longer holds; the spans are ascending in both times.
template<typename Before>
std::size_t firstSpan(const Spans& spans, Before before)
{
    return static_cast<std::size_t>(std::partition_point(spans.begin(), spans.end(), before) - spans.begin());
}

bool isFinite(double first, double second)
{
    return std::isfinite(first) && std::isfinite(second);
}

// One span's share of the caption range R inside clip placement P, or nothing when the clip cuts it away.
std::optional<Occurrence> spanOccurrence(const TranscriptTimeRange& range, const TranscriptAudioMap::Span& span, const ClipTimelineMap::Entry& placement)
{
    const auto& audio = span.audioRange;
    const auto& source = span.sourceRange;
    const auto& clip = placement.clip;
    const double ratio = (source.end() - source.start()) / (audio.end() - audio.start());
    const double a0 = audio.start() >= range.start() ? audio.start() : range.start();
    const double a1 = range.end() > audio.end() ? audio.end() : range.end();
    double s0 = (a0 - audio.start()) * ratio + source.start();
    double s1 = (a1 - audio.start()) * ratio + source.start();
    s0 = s0 >= clip.sourceStart ? s0 : clip.sourceStart;
    s1 = s1 < clip.sourceEnd ? s1 : clip.sourceEnd;
    if (!(s1 > s0))
        return std::nullopt;
    // Only a span that really yields time has to map both ways.
    if (!std::isfinite(ratio) || !(ratio > 0))
        throw Failure(Kind::invalidTimeline);
    const double audioStart = audio.start() + (s0 - source.start()) / ratio;
    const double audioEnd = audio.start() + (s1 - source.start()) / ratio;
    const double timelineStart = (s0 - clip.sourceStart) / clip.speedMultiplier + placement.displayStart;
    const double timelineEnd = (s1 - clip.sourceStart) / clip.speedMultiplier + placement.displayStart;
    if (!isFinite(audioStart, audioEnd) || !isFinite(timelineStart, timelineEnd) || !(audioEnd > audioStart) || !(timelineEnd > timelineStart))
        throw Failure(Kind::invalidTimeline);
    return Occurrence { clip.id.string(), audioStart, audioEnd, s0, s1, timelineStart, timelineEnd };
}

// Four binary searches bound the spans that overlap both the caption's audio and each clip's source,
// so a caption costs clips × log(spans) plus what it finds.
template<typename Consume>
void forEachOccurrence(const TranscriptTimeRange& range, const TranscriptAudioMap& map, const Placements& placements, Consume consume)
{
    const auto& spans = map.spans();
    const auto lo = firstSpan(spans, [&](const auto& span) { return span.audioRange.end() <= range.start(); });
    const auto hi = firstSpan(spans, [&](const auto& span) { return span.audioRange.start() < range.end(); });
    for (const auto& placement : placements) {
        const auto& clip = placement.clip;
        const auto clo = firstSpan(spans, [&](const auto& span) { return span.sourceRange.end() <= clip.sourceStart; });
        const auto chi = firstSpan(spans, [&](const auto& span) { return span.sourceRange.start() < clip.sourceEnd; });
        for (auto index = std::max(lo, clo); index < std::min(hi, chi); ++index) {
            if (auto occurrence = spanOccurrence(range, spans[index], placement))
                consume(std::move(*occurrence));
        }
    }
}

Placements placed(const std::vector<Clip>& clips)
{
    try {
        return CaptionTimelineMapper::position(clips);
    } catch (const CaptionTimelineMappingError&) {
        throw Failure(Kind::invalidTimeline);
    }
}

// The page without captions; the widest nextOffset is measured along, so that every later addition
// can be counted exactly against the envelope.
Page envelopePage(const Uuid& projectID, const std::optional<TranscriptDocument>& document, std::int64_t offset, std::int64_t limit)
{
    Page page;
    page.projectId = projectID.string();
    if (document) {
        page.recognitionId = document->recognition().id().string();
        if (const auto& pending = document->pendingRecognition()) {
            page.pendingRecognitionId = pending->recognition().id().string();
            page.pendingRecognition = true;
        }
        page.total = static_cast<std::int64_t>(document->captions().size());
    }
    page.offset = offset;
    page.limit = limit;
    return page;
}

std::int64_t envelopeSize(Page& page)
{
    const auto withoutNext = encodedSize(json(page));
    page.nextOffset = page.total;
    const auto withNext = encodedSize(json(page));
    page.nextOffset.reset();
    return std::max(withoutNext, withNext);
}

// A caption with all its occurrences, and its encoded size; it must fit on a page of its own.
std::pair<Caption, std::int64_t> entry(const TranscriptCaption& source, const TranscriptAudioMap& map, const Placements& placements,
    std::int64_t envelope, std::int64_t maximumBytes)
{
    Caption caption { source.id.string(), source.text, source.audioRange.start(), source.audioRange.end(), {} };
    auto size = encodedSize(json(caption));
    if (size + envelope > maximumBytes)
        throw Failure(Kind::entryTooLarge);
    forEachOccurrence(source.audioRange, map, placements, [&](Occurrence occurrence) {
        const auto cost = encodedSize(json(occurrence)) + (caption.occurrences.empty() ? 0 : 1);
        if (maximumBytes - envelope - size < cost)
            throw Failure(Kind::entryTooLarge);
        size += cost;
        caption.occurrences.push_back(std::move(occurrence));
    });
    return { std::move(caption), size };
}

}

Failure::Failure(Kind kind)
    : Error("automationCaptionReadback." + std::string(rawValue(kind)), std::string(rawValue(kind)))
    , m_kind(kind)
{
}

Page page(const Uuid& projectID, const std::optional<TranscriptDocument>& document, const std::vector<Clip>& clips, std::int64_t offset,
    std::int64_t limit, std::int64_t maximumBytes)
{
    if (offset < 0 || limit < 1 || limit > maximumLimit)
        throw Failure(Kind::invalidPagination);
    auto result = envelopePage(projectID, document, offset, limit);
    const auto envelope = envelopeSize(result);
    if (maximumBytes < envelope)
        throw Failure(Kind::responseTooLarge);
    if (offset >= result.total)
        return result;

    const auto placements = placed(clips);
    const auto& captions = document->captions();
    const auto& map = document->recognition().audioMap();
    const auto count = std::min(result.total - offset, limit);
    auto running = envelope;
    for (auto index = offset; index < offset + count; ++index) {
        auto [caption, size] = entry(captions[static_cast<std::size_t>(index)], map, placements, envelope, maximumBytes);
        const auto cost = size + (result.captions.empty() ? 0 : 1);
        if (maximumBytes - running < cost)
            break;
        result.captions.push_back(std::move(caption));
        running += cost;
    }
    if (result.captions.empty())
        throw Failure(Kind::entryTooLarge);
    const auto next = offset + static_cast<std::int64_t>(result.captions.size());
    if (next < result.total)
        result.nextOffset = next;
    if (encodedSize(json(result)) > maximumBytes)
        throw Failure(Kind::responseTooLarge);
    return result;
}

nlohmann::json json(const Occurrence& occurrence)
{
    return { { "clipId", occurrence.clipId }, { "audioStart", occurrence.audioStart }, { "audioEnd", occurrence.audioEnd },
        { "sourceStart", occurrence.sourceStart }, { "sourceEnd", occurrence.sourceEnd }, { "timelineStart", occurrence.timelineStart },
        { "timelineEnd", occurrence.timelineEnd } };
}

nlohmann::json json(const Caption& caption)
{
    auto occurrences = nlohmann::json::array();
    for (const auto& occurrence : caption.occurrences)
        occurrences.push_back(json(occurrence));
    return { { "id", caption.id }, { "text", caption.text }, { "audioStart", caption.audioStart }, { "audioEnd", caption.audioEnd },
        { "occurrences", std::move(occurrences) } };
}

nlohmann::json json(const Page& page)
{
    auto captions = nlohmann::json::array();
    for (const auto& caption : page.captions)
        captions.push_back(json(caption));
    return { { "ok", true }, { "projectId", page.projectId }, { "recognitionId", nullable(page.recognitionId) },
        { "pendingRecognitionId", nullable(page.pendingRecognitionId) }, { "pendingRecognition", page.pendingRecognition },
        { "offset", page.offset }, { "limit", page.limit }, { "total", page.total },
        { "nextOffset", page.nextOffset ? nlohmann::json(*page.nextOffset) : nlohmann::json(nullptr) }, { "captions", std::move(captions) } };
}

std::string encoded(const nlohmann::json& value)
{
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

}
