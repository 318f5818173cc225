#include "app/model/coding/RetainedJSONObject.h"

#include "app/model/coding/PersistedUnknownFields.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

PersistedJSONValue::Object decodeRetainedMembers(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return PersistedUnknownFields::decode(reader, {});
}

nlohmann::json encodeRetainedMembers(const PersistedJSONValue::Object& members, const CodingPath& path)
{
    nlohmann::json written;
    KeyedWriter writer(written, path);
    PersistedUnknownFields::encode(members, writer, {});
    return written;
}

template<typename Tag>
RetainedJSONObject<Tag> RetainedJSONObject<Tag>::decode(const nlohmann::json& value, const CodingPath& path)
{
    return { decodeRetainedMembers(value, path) };
}

template<typename Tag>
nlohmann::json RetainedJSONObject<Tag>::encode(const RetainedJSONObject& object, const CodingPath& path)
{
    return encodeRetainedMembers(object.members, path);
}

}
