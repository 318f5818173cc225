#include "app/model/captions/TranscriptRecognition.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/captions/TranscriptText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "services/transcription/contract/TranscriptLimits.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

namespace kestrovane {

TranscriptRecognition::TranscriptRecognition(Uuid id, TranscriptSource source, TranscriptAudioMap audioMap, std::string engineIdentifier,
    std::string modelIdentifier, std::string language, std::vector<TranscriptSegment> segments)
    : m_id(id)
    , m_source(std::move(source))
    , m_audioMap(std::move(audioMap))
    , m_engineIdentifier(std::move(engineIdentifier))
    , m_modelIdentifier(std::move(modelIdentifier))
    , m_language(std::move(language))
    , m_segments(std::move(segments))
{
    for (const std::string* name : { &m_engineIdentifier, &m_modelIdentifier, &m_language }) {
        if (!TranscriptLimits::validIdentifier(*name))
            failInvalidRecognition();
    }
    if (m_segments.size() > maximumSegmentCount)
        failInvalidRecognition();
    std::size_t totalBytes = 0;
    for (const auto& segment : m_segments) {
        if (segment.text.size() > TranscriptText::maximumTextBytes)
            failInvalidRecognition();
        totalBytes += segment.text.size();
    }
    if (totalBytes > TranscriptText::maximumStoredTextBytes)
        failInvalidRecognition();
    std::unordered_set<Uuid> identifiers;
    identifiers.reserve(m_segments.size());
    for (const auto& segment : m_segments) {
        if (!identifiers.insert(segment.id).second)
            failInvalidRecognition();
    }
    for (const auto& segment : m_segments) {
        if (!m_audioMap.covers(segment.audioRange))
            failInvalidRecognition();
    }
}

TranscriptRecognition TranscriptRecognition::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    Uuid id = reader.decode("id", Uuid::decode);
    auto source = reader.decode("source", TranscriptSource::decode);
    auto audioMap = reader.decode("audioMap", TranscriptAudioMap::decode);
    std::string engine = TranscriptText::read(reader, "engineIdentifier");
    std::string model = TranscriptText::read(reader, "modelIdentifier");
    std::string language = TranscriptText::read(reader, "language");
    const nlohmann::json& segments = reader.required("segments");
    if (requireArray(segments, reader.pathFor("segments")) > maximumSegmentCount)
        failInvalidRecognition();
    return TranscriptRecognition(id, std::move(source), std::move(audioMap), std::move(engine), std::move(model), std::move(language),
        readArray(segments, reader.pathFor("segments"), TranscriptSegment::decode));
}

nlohmann::json TranscriptRecognition::encode(const TranscriptRecognition& recognition, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("id", recognition.m_id, Uuid::encode);
    writer.encode("source", recognition.m_source, TranscriptSource::encode);
    writer.encode("audioMap", recognition.m_audioMap, TranscriptAudioMap::encode);
    writer.writeString("engineIdentifier", recognition.m_engineIdentifier);
    writer.writeString("modelIdentifier", recognition.m_modelIdentifier);
    writer.writeString("language", recognition.m_language);
    writer.writeJson("segments", encodeArray(recognition.m_segments, writer.pathFor("segments"), TranscriptSegment::encode));
    return object;
}

bool TranscriptRecognition::operator==(const TranscriptRecognition& other) const
{
    return m_id == other.m_id && m_source == other.m_source && m_audioMap == other.m_audioMap && m_segments == other.m_segments
        && TranscriptText::equal(m_engineIdentifier, other.m_engineIdentifier) && TranscriptText::equal(m_modelIdentifier, other.m_modelIdentifier)
        && TranscriptText::equal(m_language, other.m_language);
}

}
