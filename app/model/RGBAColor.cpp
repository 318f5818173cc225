#include "app/model/RGBAColor.h"

#include "app/model/HashCombine.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace kestrovane {

double clampedColorComponent(double value, double nonFinite)
{
    if (!std::isfinite(value))
        return nonFinite;
    return std::clamp(value, 0.0, 1.0);
}

RGBAColor RGBAColor::normalized() const
{
    return { clampedColorComponent(r, 0), clampedColorComponent(g, 0), clampedColorComponent(b, 0), clampedColorComponent(a, 1) };
}

RGBAColor RGBAColor::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    RGBAColor color { reader.readDouble("r"), reader.readDouble("g"), reader.readDouble("b"), reader.readDoubleIfPresent("a").value_or(1.0) };
    return color.normalized();
}

nlohmann::json RGBAColor::encode(const RGBAColor& color, const CodingPath& path)
{
    RGBAColor normal = color.normalized();
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("r", normal.r);
    writer.writeDouble("g", normal.g);
    writer.writeDouble("b", normal.b);
    writer.writeDouble("a", normal.a);
    return object;
}

std::size_t hashValue(const RGBAColor& color)
{
    std::size_t seed = 0;
    hashCombine(seed, color.r);
    hashCombine(seed, color.g);
    hashCombine(seed, color.b);
    hashCombine(seed, color.a);
    return seed;
}

}
