#include "app/model/captions/TranscriptSource.h"

#include "app/model/captions/TranscriptError.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

[[noreturn]] void failSource()
{
    throw TranscriptError(TranscriptError::Kind::invalidSource);
}

std::int32_t decodeTrackID(const nlohmann::json& value, const CodingPath& path)
{
    return readInt32(value, path);
}

}

TranscriptSource::TranscriptSource(Uuid projectID, std::vector<std::int32_t> audioTrackIDs, std::optional<Role> role, std::optional<std::string> mediaSHA256)
    : m_projectID(projectID)
    , m_audioTrackIDs(std::move(audioTrackIDs))
    , m_mediaSHA256(std::move(mediaSHA256))
{
    if (m_audioTrackIDs.empty() || m_audioTrackIDs.size() > maximumTrackCount)
        failSource();
    std::sort(m_audioTrackIDs.begin(), m_audioTrackIDs.end());
    if (m_audioTrackIDs.front() < 1 || std::adjacent_find(m_audioTrackIDs.begin(), m_audioTrackIDs.end()) != m_audioTrackIDs.end())
        failSource();
    bool severalTracks = m_audioTrackIDs.size() > 1;
    m_role = role.value_or(severalTracks ? Role::mixed : Role::unspecified);
    if (severalTracks && m_role != Role::mixed)
        failSource();
    if (m_mediaSHA256 && !isLowerHexDigest(*m_mediaSHA256))
        failSource();
}

TranscriptSource TranscriptSource::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    Uuid projectID = reader.decode("projectID", Uuid::decode);
    std::int32_t lowestTrackID = reader.decode("audioTrackID", decodeTrackID);
    std::vector<std::int32_t> trackIDs { lowestTrackID };
    if (const nlohmann::json* list = reader.ifPresent("audioTrackIDs")) {
        // More ids than a source may hold cannot make a valid source; refuse before reading them all.
        if (requireArray(*list, reader.pathFor("audioTrackIDs")) > maximumTrackCount)
            failSource();
        trackIDs = readArray(*list, reader.pathFor("audioTrackIDs"), decodeTrackID);
    }
    auto role = reader.decode("role", decodeEnum<Role>);
    auto digest = reader.readStringIfPresent("mediaSHA256");
    TranscriptSource source(projectID, std::move(trackIDs), role, std::move(digest));
    if (source.m_audioTrackIDs.front() != lowestTrackID)
        failSource();
    return source;
}

nlohmann::json TranscriptSource::encode(const TranscriptSource& source, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("projectID", source.m_projectID, Uuid::encode);
    writer.writeInt64("audioTrackID", source.m_audioTrackIDs.front());
    if (source.m_audioTrackIDs.size() > 1)
        writer.writeJson("audioTrackIDs", nlohmann::json(source.m_audioTrackIDs));
    writer.writeString("role", rawValue(source.m_role));
    if (source.m_mediaSHA256)
        writer.writeString("mediaSHA256", *source.m_mediaSHA256);
    return object;
}

bool isLowerHexDigest(const std::string& text)
{
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}
