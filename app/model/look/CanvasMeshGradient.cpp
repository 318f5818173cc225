#include "app/model/look/CanvasMeshGradient.h"

#include "app/model/coding/HashCombine.h"
#include "platform/json/JsonNumbers.h"
#include "platform/json/KeyedReader.h"
#include "platform/json/KeyedWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane {

namespace {

using Node = CanvasMeshGradient::Node;

Node decodeNode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    return {
        .x = reader.readDouble("x"),
        .y = reader.readDouble("y"),
        .color = reader.decode("color", RGBAColor::decode),
        .weight = reader.readDoubleIfPresent("weight").value_or(1.0),
    };
}

nlohmann::json encodeNode(const Node& node, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeDouble("x", node.x);
    writer.writeDouble("y", node.y);
    writer.encode("color", node.color, RGBAColor::encode);
    writer.writeDouble("weight", node.weight);
    return object;
}

}

std::array<RGBAColor, 2> CanvasMeshGradient::representativeGradientColors() const
{
    if (nodes.size() < 2)
        return { baseColor, baseColor };
    std::vector<std::pair<double, RGBAColor>> colours;
    colours.reserve(nodes.size());
    for (const auto& node : nodes)
        colours.emplace_back(node.color.oklab().L, node.color);
    std::stable_sort(colours.begin(), colours.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return { colours.front().second, colours.back().second };
}

CanvasMeshGradient CanvasMeshGradient::decode(const nlohmann::json& value, const CodingPath& path)
{
    KeyedReader reader(value, path);
    CanvasMeshGradient mesh;
    mesh.nodes = reader.decode("nodes", [](const nlohmann::json& nodes, const CodingPath& nodesPath) {
        return readArray(nodes, nodesPath, decodeNode);
    });
    mesh.baseColor = reader.decode("baseColor", RGBAColor::decode);
    mesh.softness = reader.readDouble("softness");
    mesh.grain = reader.readDoubleIfPresent("grain").value_or(defaultGrain);
    mesh.seed = reader.decode("seed", [](const nlohmann::json& seed, const CodingPath& seedPath) { return readUInt64(seed, seedPath); });
    return mesh;
}

nlohmann::json CanvasMeshGradient::encode(const CanvasMeshGradient& mesh, const CodingPath& path)
{
    nlohmann::json object;
    KeyedWriter writer(object, path);
    writer.writeJson("nodes", encodeArray(mesh.nodes, writer.pathFor("nodes"), encodeNode));
    writer.encode("baseColor", mesh.baseColor, RGBAColor::encode);
    writer.writeDouble("softness", mesh.softness);
    writer.writeDouble("grain", mesh.grain);
    writer.writeUInt64("seed", mesh.seed);
    return object;
}

std::size_t hashValue(const CanvasMeshGradient& mesh)
{
    std::size_t seed = 0;
    hashCombine(seed, mesh.nodes.size());
    for (const auto& node : mesh.nodes) {
        hashCombine(seed, node.x);
        hashCombine(seed, node.y);
        hashCombine(seed, hashValue(node.color));
        hashCombine(seed, node.weight);
    }
    hashCombine(seed, hashValue(mesh.baseColor));
    hashCombine(seed, mesh.softness);
    hashCombine(seed, mesh.grain);
    hashCombine(seed, mesh.seed);
    return seed;
}

}
