#include "app/model/RetainedJSONObject.h"

#include "app/model/PersistedUnknownFields.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

template<typename Tag>
RetainedJSONObject<Tag> RetainedJSONObject<Tag>::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { PersistedUnknownFields::decode(reader, {}) };
}

template<typename Tag>
nlohmann::json RetainedJSONObject<Tag>::encode(const RetainedJSONObject& object, const CodingPath& path)
{
    nlohmann::json written;
    KeyedWriter writer(written, path);
    PersistedUnknownFields::encode(object.members, writer, {});
    return written;
}

template struct RetainedJSONObject<ZoomSpanTag>;
template struct RetainedJSONObject<CanvasMeshGradientTag>;
template struct RetainedJSONObject<AnnotationTag>;

}
