#include "app/model/recording/KeystrokeEvent.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/json/ParsedJsonDocument.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

KeystrokeEvent KeystrokeEvent::decode(const nlohmann::json& value, const CodingPath& path)
{
    return readMembers(KeyedReader(value, path));
}

template<typename Reader>
KeystrokeEvent KeystrokeEvent::readMembers(const Reader& reader)
{
    KeystrokeEvent event;
    event.timestamp = reader.readDouble("timestamp");
    event.keyCode = reader.decode("keyCode", readUInt32);
    event.modifiers = reader.decodeIfPresent("modifiers", readUInt32).value_or(0);
    event.keyLabel = reader.readStringIfPresent("keyLabel").value_or("");
    return event;
}

nlohmann::json KeystrokeEvent::encode(const KeystrokeEvent& event, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writeMembers(writer, event);
    return object;
}

template<typename Writer>
void KeystrokeEvent::writeMembers(Writer& writer, const KeystrokeEvent& event)
{
    writer.writeDouble("timestamp", event.timestamp);
    writer.writeUInt64("keyCode", event.keyCode);
    writer.writeUInt64("modifiers", event.modifiers);
    writer.writeString("keyLabel", event.keyLabel);
}

template KeystrokeEvent KeystrokeEvent::readMembers(const KeyedReader&);
template KeystrokeEvent KeystrokeEvent::readMembers(const DetachedObjectReader&);
template void KeystrokeEvent::writeMembers(KeyedWriter&, const KeystrokeEvent&);
template void KeystrokeEvent::writeMembers(StreamedObjectWriter&, const KeystrokeEvent&);

}
