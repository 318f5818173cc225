#include "app/model/coding/CodableRect.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

CodableRect CodableRect::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("x"), reader.readDouble("y"), reader.readDouble("width"), reader.readDouble("height") };
}

nlohmann::json CodableRect::encode(const CodableRect& rect, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("x", rect.x);
    writer.writeDouble("y", rect.y);
    writer.writeDouble("width", rect.width);
    writer.writeDouble("height", rect.height);
    return object;
}

}
