#include "services/transcription/contract/RecognizedWordPayload.h"

#include "platform/json/KeyedReader.h"
#include "services/transcription/contract/TranscriptionPayloadCoding.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace kestrovane {

RecognizedWordPayload::RecognizedWordPayload(std::string text, double start, double end)
    : m_text(std::move(text))
    , m_start(start)
    , m_end(end)
{
}

nlohmann::ordered_json RecognizedWordPayload::encode() const
{
    using namespace TranscriptionPayloadCoding;
    auto object = objectOfClass(registeredName);
    object["text"] = m_text;
    object["start"] = encodeDouble(m_start);
    object["end"] = encodeDouble(m_end);
    return object;
}

RecognizedWordPayload RecognizedWordPayload::decode(const nlohmann::json& value, const RemoteInterface::ClassSet& admitted,
    const CodingPath& path)
{
    using namespace TranscriptionPayloadCoding;
    requireClass(value, registeredName, admitted, path);
    KeyedReader reader(value, path);
    auto text = requiredString(reader, "text", admitted);
    requireKey(reader, "start");
    requireKey(reader, "end");
    double start = decodeDouble(reader.required("start"), reader.pathFor("start"));
    double end = decodeDouble(reader.required("end"), reader.pathFor("end"));
    return { std::move(text), start, end };
}

}
