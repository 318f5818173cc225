#include "app/model/KeystrokeRecording.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

KeystrokeRecording KeystrokeRecording::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    auto read = [](const nlohmann::json& events, const CodingPath& eventsPath) { return readArray(events, eventsPath, KeystrokeEvent::decode); };
    return { reader.decodeIfPresent("events", read).value_or(std::vector<KeystrokeEvent> {}) };
}

nlohmann::json KeystrokeRecording::encode(const KeystrokeRecording& recording, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.encode("events", recording.events, [](const std::vector<KeystrokeEvent>& events, const CodingPath& eventsPath) {
        return encodeArray(events, eventsPath, KeystrokeEvent::encode);
    });
    return object;
}

}
