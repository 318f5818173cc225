#pragma once

#include "platform/uuid/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <vector>

namespace kestrovane {

// One stretch of the source recording placed on the timeline. Composition times run at normal speed;
// the display length is the source length divided by max(speed, 0.0001).
struct Clip {
    Uuid id;
    double startTime = 0;
    double endTime = 0;
    double sourceStart = 0;
    double sourceEnd = 0;
    // How far the edges may be trimmed back out, in source time.
    double availableStart = 0;
    double availableEnd = 0;
    double speedMultiplier = 1;

    static constexpr double minimumEffectiveSpeed = 0.0001;
    static constexpr double minimumStoredSpeed = 1;
    static constexpr double maximumStoredSpeed = 8;

    double effectiveSpeed() const;
    double displayLength() const;

    // The available range defaults to the source range; the speed is 1 when absent or not finite and
    // is otherwise clamped to 1 to 8.
    static Clip decode(const nlohmann::json&, const CodingPath& = {});
    // Writes all eight members as they are, without clamping.
    static nlohmann::json encode(const Clip&, const CodingPath& = {});

    bool operator==(const Clip&) const = default;
};

// The first clip, in list order, whose source range holds the time (its end excluded), else the last one
// ending exactly there, so the very end of the last clip still finds it; none otherwise.
const Clip* clipContaining(const std::vector<Clip>&, double sourceTime);

}
