#include "app/model/recording/KeystrokeRecording.h"

#include "platform/json/JsonText.h"
#include "platform/json/ParsedJsonDocument.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

KeystrokeRecording KeystrokeRecording::decode(const nlohmann::json& value, const CodingPath& path, const ParsedJsonDocument* document)
{
    KeyedReader reader(value, path);
    return { readArrayMemberIfPresent<KeystrokeEvent>(reader, "events", document).value_or(std::vector<KeystrokeEvent> {}) };
}

nlohmann::json KeystrokeRecording::encode(const KeystrokeRecording& recording, const CodingPath& path, StreamedJsonArrays* streamed)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writeArrayMember(writer, "events", recording.events, streamed);
    return object;
}

}
