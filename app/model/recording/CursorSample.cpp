#include "app/model/recording/CursorSample.h"

#include "platform/json/JsonText.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"
#include "platform/json/ParsedJsonDocument.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

CursorSample CursorSample::decode(const nlohmann::json& value, const CodingPath& path)
{
    return readMembers(KeyedReader(value, path));
}

template<typename Reader>
CursorSample CursorSample::readMembers(const Reader& reader)
{
    CursorSample sample;
    sample.timestamp = reader.readDouble("timestamp");
    sample.x = reader.readDouble("x");
    sample.y = reader.readDouble("y");
    sample.isPressed = reader.readBool("isPressed");
    if (auto kind = reader.readStringIfPresent("kind")) {
        if (auto known = enumFromRawValue<CursorKind>(*kind))
            sample.kind = *known;
        else
            sample.unknownKindRawValue = std::move(*kind);
    }
    return sample;
}

nlohmann::json CursorSample::encode(const CursorSample& sample, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writeMembers(writer, sample);
    return object;
}

template<typename Writer>
void CursorSample::writeMembers(Writer& writer, const CursorSample& sample)
{
    writer.writeDouble("timestamp", sample.timestamp);
    writer.writeDouble("x", sample.x);
    writer.writeDouble("y", sample.y);
    writer.writeBool("isPressed", sample.isPressed);
    // The remembered string stands for the pointer it was read as; a text cursor set since wins.
    if (sample.kind == CursorKind::pointer && sample.unknownKindRawValue)
        writer.writeString("kind", *sample.unknownKindRawValue);
    else
        writer.writeString("kind", rawValue(sample.kind));
}

template CursorSample CursorSample::readMembers(const KeyedReader&);
template CursorSample CursorSample::readMembers(const DetachedObjectReader&);
template void CursorSample::writeMembers(KeyedWriter&, const CursorSample&);
template void CursorSample::writeMembers(StreamedObjectWriter&, const CursorSample&);

}
