#include "app/model/recording/ClickEvent.h"

#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

ClickEvent ClickEvent::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return { reader.readDouble("timestamp"), reader.readDouble("x"), reader.readDouble("y") };
}

nlohmann::json ClickEvent::encode(const ClickEvent& event, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("timestamp", event.timestamp);
    writer.writeDouble("x", event.x);
    writer.writeDouble("y", event.y);
    return object;
}

}
