#include "app/model/coding/PointCoding.h"

#include "platform/json/JsonNumbers.h"
#include "platform/json/JsonScalars.h"
#include "platform/json/KeyedReader.h"

#include <nlohmann/json.hpp>

namespace kestrovane {

Point decodePoint(const nlohmann::json& value, const CodingPath& path)
{
    if (requireArray(value, path) != 2)
        throw CodingError(CodingError::Kind::dataCorrupted, path,
            "Expected a point of two numbers but found " + std::to_string(value.size()) + " elements instead.");
    return { readDouble(value[0], elementPath(path, 0)), readDouble(value[1], elementPath(path, 1)) };
}

nlohmann::json encodePoint(const Point& point, const CodingPath& path)
{
    return nlohmann::json::array({ requireFinite(point.x, elementPath(path, 0)), requireFinite(point.y, elementPath(path, 1)) });
}

}
