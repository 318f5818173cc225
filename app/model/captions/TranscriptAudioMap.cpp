#include "app/model/captions/TranscriptAudioMap.h"

#include "app/model/captions/TranscriptError.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

[[noreturn]] void failMapping()
{
    throw TranscriptError(TranscriptError::Kind::invalidAudioMapping);
}

}

TranscriptAudioMap::TranscriptAudioMap(std::vector<Span> spans)
    : m_spans(std::move(spans))
{
    if (m_spans.empty() || m_spans.size() > maximumSpanCount)
        failMapping();
    for (std::size_t index = 1; index < m_spans.size(); ++index) {
        const Span& previous = m_spans[index - 1];
        const Span& span = m_spans[index];
        // Written as "not at least" so that a NaN would count as a failure, should one ever get here.
        if (!(span.audioRange.start() >= previous.audioRange.end()) || !(span.sourceRange.start() >= previous.sourceRange.end()))
            failMapping();
    }
    for (const Span& span : m_spans) {
        if (!m_coverage.empty() && span.audioRange.start() == m_coverage.back().end())
            m_coverage.back() = TranscriptTimeRange(m_coverage.back().start(), span.audioRange.end());
        else
            m_coverage.push_back(span.audioRange);
    }
}

bool TranscriptAudioMap::covers(const TranscriptTimeRange& range) const
{
    auto entry = std::upper_bound(m_coverage.begin(), m_coverage.end(), range.start(),
        [](double start, const TranscriptTimeRange& covered) { return start < covered.end(); });
    if (entry == m_coverage.end())
        return false;
    return entry->start() <= range.start() && range.end() <= entry->end();
}

TranscriptAudioMap::Span TranscriptAudioMap::Span::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.decode("audioRange", TranscriptTimeRange::decode), reader.decode("sourceRange", TranscriptTimeRange::decode) };
}

nlohmann::json TranscriptAudioMap::Span::encode(const Span& span, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("audioRange", span.audioRange, TranscriptTimeRange::encode);
    writer.encode("sourceRange", span.sourceRange, TranscriptTimeRange::encode);
    return object;
}

TranscriptAudioMap TranscriptAudioMap::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    const nlohmann::json& spans = reader.required("spans");
    if (requireArray(spans, reader.pathFor("spans")) > maximumSpanCount)
        failMapping();
    return TranscriptAudioMap(readArray(spans, reader.pathFor("spans"), Span::decode));
}

nlohmann::json TranscriptAudioMap::encode(const TranscriptAudioMap& map, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeJson("spans", encodeArray(map.m_spans, writer.pathFor("spans"), Span::encode));
    return object;
}

}
