#pragma once

#include "app/model/coding/RGBAColor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace kestrovane {

// A soft field of colour: a few coloured nodes over a base colour, with optional grain. Positions,
// softness, grain and weights are stored as given; only the renderer limits them.
struct CanvasMeshGradient {
    struct Node {
        // 0 is the left (top) edge of the canvas, 1 the right (bottom) edge.
        double x = 0;
        double y = 0;
        RGBAColor color;
        double weight = 1.0;

        bool operator==(const Node&) const = default;
    };

    static constexpr double defaultGrain = 0.04;

    std::vector<Node> nodes;
    RGBAColor baseColor;
    double softness = 0;
    double grain = defaultGrain;
    std::uint64_t seed = 0;

    // The lightest and the darkest node colour by OKLab lightness (a stable sort, so equal lightness
    // keeps node order); the base colour twice when there are fewer than two nodes.
    std::array<RGBAColor, 2> representativeGradientColors() const;

    // "grain" and a node's "weight" may be missing (0.04 and 1.0); everything else is required, and
    // the seed must be an integer in 0 … 2^64 − 1. Other keys are ignored and not written back.
    static CanvasMeshGradient decode(const nlohmann::json&, const CodingPath& = {});
    // Writes every key, "grain" and "weight" included.
    static nlohmann::json encode(const CanvasMeshGradient&, const CodingPath& = {});

    bool operator==(const CanvasMeshGradient&) const = default;
};

std::size_t hashValue(const CanvasMeshGradient&);

}
